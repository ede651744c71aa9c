// The simple image preview in a real frame: it refuses to exist before the
// shared context, and draws an image uploaded in a display panel's context
// (shared objects), fitted and centred on its background colour, directly
// or through a scaled copy that a resize drops.

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/SimpleImagePreview.h"
#include "foundation/Exception.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace GUI;
using CodedImages::Pixel;

namespace
{
const Pixel kBackground = {10, 200, 30, 255};

/// Lower half red, upper half blue (engine rows, y up).
Pixel halvesAt(unsigned, unsigned y)
{
    return y < 150 ? Pixel{220, 30, 30, 255} : Pixel{30, 30, 220, 255};
}

/// A frame holding a display panel (which makes the shared context) and a
/// 200 x 200 preview.
class PreviewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Preview", wxPoint(20, 20), wxSize(500, 300));
        panel = new ImageDisplayPanel(frame, nullptr, "imageDisplayPanel");
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        // As the program makes previews: in a window that appears once the
        // main frame's panel is on screen.
        preview = new SimpleImagePreview(frame, "preview");
        preview->SetBackgroundColour(wxColour(kBackground[0], kBackground[1], kBackground[2]));
        preview->SetMinSize(wxSize(200, 200));
        sizer->Add(preview, 0);
        frame->Layout();
        // Drawn and read back at once, so the X server must have the size too.
        ASSERT_TRUE(GUITest::waitForCanvasSize(preview, wxSize(200, 200)))
            << preview->GetClientSize().x << " x " << preview->GetClientSize().y;
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    /// A 400 x 300 picture uploaded while the panel's context is current.
    std::shared_ptr<ProcessingEngine::ImageCPU> picture()
    {
        EXPECT_TRUE(panel->getCanvas()->SetCurrent(*panel->getGLContext()));
        ProcessingEngine::GlewInit();
        return CodedImages::makePicture(400, 300, halvesAt);
    }

    /// The preview's pixel at window point (x, y) of a fresh draw.
    Pixel drawnAt(int x, int y)
    {
        // Read before any swap: afterwards the back buffer's content is
        // undefined.
        preview->draw();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], 255};
    }

    void expectFittedPicture()
    {
        // Scale 0.5: the picture fills rows 25..174; the bands above and
        // below show the background.
        EXPECT_LE(CodedImages::difference(drawnAt(100, 10), kBackground), 1);
        EXPECT_LE(CodedImages::difference(drawnAt(100, 190), kBackground), 1);
        EXPECT_LE(CodedImages::difference(drawnAt(5, 40), halvesAt(0, 0)), 2);
        EXPECT_LE(CodedImages::difference(drawnAt(195, 160), halvesAt(0, 299)), 2);
    }

    wxFrame* frame = nullptr;
    ImageDisplayPanel* panel = nullptr;
    SimpleImagePreview* preview = nullptr;
};
} // namespace

TEST(SimpleImagePreviewWithoutContext, SimpleImagePreview_RefusesWithoutTheSharedContext)
{
    // The program's hold on the shared context goes; a panel made later
    // makes a new one.
    releaseSharedGLContext();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "No context");
    try {
        new SimpleImagePreview(frame, "preview");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(e.getDetails(), "No OpenGL context provided");
    }
    EXPECT_TRUE(frame->GetChildren().empty());
    frame->Destroy();
    GUITest::pumpEvents();
}

TEST_F(PreviewFixture, SimpleImagePreview_ShowsOnlyTheBackgroundWithoutAnImage)
{
    EXPECT_LE(CodedImages::difference(drawnAt(100, 100), kBackground), 1);
}

TEST_F(PreviewFixture, SimpleImagePreview_DrawsAScaledCopyOfAnUploadedImage)
{
    auto gpu = std::make_shared<ProcessingEngine::ImageGPU>(*picture());
    preview->setImage(gpu);
    EXPECT_DOUBLE_EQ(preview->getFit().scale, 0.5);
    EXPECT_DOUBLE_EQ(preview->getFit().offsetX, 0.0);
    EXPECT_DOUBLE_EQ(preview->getFit().offsetY, 25.0);
    EXPECT_EQ(preview->getDisplayImage(), nullptr);
    expectFittedPicture();
    const auto copy = preview->getDisplayImage();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWidth(), 200u);
    EXPECT_EQ(copy->getHeight(), 150u);

    // A resize drops the copy; the next repaint makes one of the new size.
    preview->SetMinSize(wxSize(100, 100));
    frame->Layout();
    ASSERT_TRUE(GUITest::waitForCanvasSize(preview, wxSize(100, 100)));
    EXPECT_DOUBLE_EQ(preview->getFit().scale, 0.25);
    drawnAt(50, 50);
    ASSERT_NE(preview->getDisplayImage(), nullptr);
    EXPECT_NE(preview->getDisplayImage(), copy);
    EXPECT_EQ(preview->getDisplayImage()->getWidth(), 100u);

    preview->clearImage();
    EXPECT_EQ(preview->getImage(), nullptr);
    EXPECT_LE(CodedImages::difference(drawnAt(50, 50), kBackground), 1);
}

TEST_F(PreviewFixture, SimpleImagePreview_DrawsATiledGPUImageDirectly)
{
    auto tiled = std::make_shared<ProcessingEngine::TiledImageGPU>(*picture());
    preview->setImage(tiled);
    EXPECT_EQ(preview->getDisplayImage(), tiled);
    expectFittedPicture();
    EXPECT_EQ(preview->getDisplayImage(), tiled);

    preview->SetMinSize(wxSize(100, 100));
    frame->Layout();
    ASSERT_TRUE(GUITest::waitForCanvasSize(preview, wxSize(100, 100)));
    EXPECT_EQ(preview->getDisplayImage(), tiled);
    EXPECT_DOUBLE_EQ(preview->getFit().scale, 0.25);
}

// A transparent picture shows the display's checkerboard (checks of 8
// pixels, light where the picture's corner is) where it is drawn, not the
// colour stored under its pixels; the background stays around it.
TEST_F(PreviewFixture, SimpleImagePreview_ShowsTransparencyOverTheCheckerboard)
{
    EXPECT_TRUE(panel->getCanvas()->SetCurrent(*panel->getGLContext()));
    ProcessingEngine::GlewInit();
    preview->setImage(
        std::make_shared<ProcessingEngine::ImageGPU>(*CodedImages::makeFilled(400, 300, Pixel{255, 0, 0, 0})));
    // Scale 0.5: the picture's lower-left corner at (0, 25).
    const Pixel light = {153, 153, 153, 255};
    const Pixel dark = {102, 102, 102, 255};
    EXPECT_LE(CodedImages::difference(drawnAt(4, 29), light), 1);
    EXPECT_LE(CodedImages::difference(drawnAt(12, 29), dark), 1);
    EXPECT_LE(CodedImages::difference(drawnAt(12, 37), light), 1);
    EXPECT_LE(CodedImages::difference(drawnAt(100, 10), kBackground), 1);
}
