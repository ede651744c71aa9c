// The image wizard as the main frame's subsystem: a wizard for each image
// shown, out of the way and back, let go with the image, ended by its own
// buttons and gone before the frame.

#include "GUI/wizard/wx/ImageWizardSubsystem.h"

#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/WizardUndoSession.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "support/GUITestHarness.h"
#include "support/UndoHistory.h"
#include "support/WizardDriver.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

namespace
{
using GUI::globalUndoStack;

class ImageWizardSubsystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::emptyGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Lumaret", wxPoint(0, 0), wxSize(900, 700));
        ASSERT_TRUE(GUITest::showAndWait(frame));
        GUI::FrameParts parts;
        parts.frame = frame;
        subsystem.attach(parts);
    }
    void TearDown() override
    {
        subsystem.frameClosing();
        frame->Destroy();
        GUITest::pumpEvents();
        TestSupport::emptyGlobalHistory();
    }

    /// An image shown, then the turns of the main loop's idle time that
    /// the frame gives the subsystem, until it has no more work.
    void imageShownAndIdleTurns()
    {
        subsystem.imageReady();
        while (subsystem.idleStep()) {
        }
    }

    GUI::BasicColourAdjustModel adjust;
    int modelsAsked = 0;
    GUI::ImageWizardSubsystem subsystem{{}, [this](GUI::WizardContext& context) {
                                            ++modelsAsked;
                                            context.colourAdjust = &adjust;
                                        }};
    wxFrame* frame = nullptr;
};

TEST_F(ImageWizardSubsystemFixture, EachShownImageGetsAWizardThatStepsAsideAndComesBack)
{
    imageShownAndIdleTurns();
    LumaretImageWizard* wizard = subsystem.getWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(modelsAsked, 1);
    ASSERT_TRUE(GUITest::waitFor([wizard] { return wizard->IsShown(); }));
    EXPECT_EQ(wizard->GetParent(), frame);
    EXPECT_TRUE(wizard->getUndoSession()->isOpen());

    subsystem.showFloatingWindows(false);
    EXPECT_FALSE(wizard->IsShown());
    subsystem.showFloatingWindows(true);
    EXPECT_TRUE(wizard->IsShown());

    // An operation that kept the image closed every sub-stack: the wizard
    // collects in its own again.
    while (globalUndoStack.popSubStack()) {
    }
    subsystem.editsResumed();
    EXPECT_TRUE(globalUndoStack.popSubStack());
    subsystem.editsResumed();
}

TEST_F(ImageWizardSubsystemFixture, TheImageGoingLetsTheWizardGoAtOnce)
{
    imageShownAndIdleTurns();
    wxWeakRef<LumaretImageWizard> wizard(subsystem.getWizard());
    ASSERT_TRUE(wizard);
    subsystem.releaseImage();
    EXPECT_EQ(subsystem.getWizard(), nullptr);
    // Its sub-stack is closed now, before anything else can nest in it.
    EXPECT_FALSE(globalUndoStack.popSubStack());
    ASSERT_TRUE(GUITest::waitFor([&wizard] { return !wizard; }));
    // Nothing left to let go.
    subsystem.releaseImage();
    subsystem.showFloatingWindows(true);
}

TEST_F(ImageWizardSubsystemFixture, CancelEndsTheWizardAndTheNextImageGetsANewOne)
{
    imageShownAndIdleTurns();
    wxWeakRef<LumaretImageWizard> first(subsystem.getWizard());
    ASSERT_TRUE(GUITest::waitFor([&first] { return first && first->IsShown(); }));
    WizardDriver::press(first.get(), wxID_CANCEL);
    EXPECT_EQ(subsystem.getWizard(), nullptr);
    ASSERT_TRUE(GUITest::waitFor([&first] { return !first; }));

    imageShownAndIdleTurns();
    EXPECT_NE(subsystem.getWizard(), nullptr);
    EXPECT_EQ(modelsAsked, 2);
}

TEST_F(ImageWizardSubsystemFixture, TheFrameClosingDestroysTheWizardAtOnce)
{
    imageShownAndIdleTurns();
    wxWeakRef<LumaretImageWizard> wizard(subsystem.getWizard());
    subsystem.frameClosing();
    EXPECT_FALSE(wizard);
    EXPECT_EQ(subsystem.getWizard(), nullptr);
    EXPECT_FALSE(globalUndoStack.popSubStack());
}

TEST_F(ImageWizardSubsystemFixture, TheWizardIsBuiltAPieceATurnAndWaitsForTheFramesDialog)
{
    // The turn that shows the picture builds nothing; each idle turn builds
    // a piece; a dialog of the frame holds the start until it is gone.
    subsystem.imageReady();
    EXPECT_EQ(subsystem.getWizard(), nullptr);
    subsystem.showFloatingWindows(false);
    int pieces = 0;
    while (subsystem.idleStep())
        ++pieces;
    EXPECT_GE(pieces, 3);
    EXPECT_EQ(subsystem.getWizard(), nullptr);
    EXPECT_EQ(modelsAsked, 0);
    subsystem.showFloatingWindows(true);
    EXPECT_TRUE(subsystem.idleStep());
    LumaretImageWizard* wizard = subsystem.getWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(modelsAsked, 1);
    EXPECT_TRUE(wizard->IsShown());
    EXPECT_FALSE(subsystem.idleStep());
}

TEST_F(ImageWizardSubsystemFixture, AWizardGoneBeforeItIsBuiltLeavesNothingBehind)
{
    // The image closed, or another opened, while its wizard was half built.
    for (const bool another : {false, true}) {
        subsystem.imageReady();
        EXPECT_TRUE(subsystem.idleStep());
        EXPECT_TRUE(subsystem.idleStep());
        subsystem.releaseImage();
        if (another) {
            imageShownAndIdleTurns();
            EXPECT_NE(subsystem.getWizard(), nullptr);
            EXPECT_EQ(modelsAsked, 1);
            subsystem.releaseImage();
        } else {
            EXPECT_FALSE(subsystem.idleStep());
        }
        EXPECT_EQ(subsystem.getWizard(), nullptr);
        ASSERT_TRUE(GUITest::waitFor(
            [this] { return wxTopLevelWindows.GetCount() == 1 && wxTopLevelWindows.GetFirst()->GetData() == frame; }));
    }
}

TEST_F(ImageWizardSubsystemFixture, AnOpenPutsTheFloatingWindowsAsideAndItsPictureStillGetsAWizard)
{
    // What the frame does at an open: the floating windows aside, the old
    // image let go, then the new one shown; no dialog brings them back.
    imageShownAndIdleTurns();
    subsystem.showFloatingWindows(false);
    subsystem.releaseImage();
    imageShownAndIdleTurns();
    ASSERT_NE(subsystem.getWizard(), nullptr);
    EXPECT_TRUE(subsystem.getWizard()->IsShown());
}

} // namespace
