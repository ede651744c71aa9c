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
    subsystem.imageReady();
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
    subsystem.imageReady();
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
    subsystem.imageReady();
    wxWeakRef<LumaretImageWizard> first(subsystem.getWizard());
    ASSERT_TRUE(GUITest::waitFor([&first] { return first && first->IsShown(); }));
    WizardDriver::press(first.get(), wxID_CANCEL);
    EXPECT_EQ(subsystem.getWizard(), nullptr);
    ASSERT_TRUE(GUITest::waitFor([&first] { return !first; }));

    subsystem.imageReady();
    EXPECT_NE(subsystem.getWizard(), nullptr);
    EXPECT_EQ(modelsAsked, 2);
}

TEST_F(ImageWizardSubsystemFixture, TheFrameClosingDestroysTheWizardAtOnce)
{
    subsystem.imageReady();
    wxWeakRef<LumaretImageWizard> wizard(subsystem.getWizard());
    subsystem.frameClosing();
    EXPECT_FALSE(wizard);
    EXPECT_EQ(subsystem.getWizard(), nullptr);
    EXPECT_FALSE(globalUndoStack.popSubStack());
}

} // namespace
