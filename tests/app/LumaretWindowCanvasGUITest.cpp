// The display's canvas through an open as a person sees it: the picture is
// drawn at the size the canvas's window has, and that size holds from the
// first look until the open is done and the wizard is up, so nothing of the
// picture moves.
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "app/LumaretWindow.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string text(const wxSize& size)
{
    std::ostringstream out;
    out << size.x << " x " << size.y;
    return out.str();
}

/// Samples the canvas's window on the X server whenever the event loop
/// hands over, from the first look until the end of the open.
class CanvasWatcher : public GUI::ImageProjectListener
{
public:
    explicit CanvasWatcher(LumaretWindow* window) : window(window) {}

    void imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image>, unsigned, unsigned) override
    {
        // The main window has drawn the first look already.
        wxGLCanvas* canvas = window->getDisplayPanel()->getCanvas();
        firstLookWindow = GUITest::nativeCanvasSize(canvas);
        firstLookDrawnFor = window->getDisplayPanel()->GetClientSize();
        sample();
    }
    void imageOpened(GUI::ImageProject*) override { sample(); }

    void sample()
    {
        if (firstLookWindow == wxSize())
            return;
        const wxSize now = GUITest::nativeCanvasSize(window->getDisplayPanel()->getCanvas());
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
    }

    std::string sizesSeen() const
    {
        std::string all;
        for (const wxSize& size : seen)
            all += (all.empty() ? "" : ", ") + text(size);
        return all;
    }

    LumaretWindow* window;
    wxSize firstLookWindow;
    wxSize firstLookDrawnFor;
    std::vector<wxSize> seen;
};

class LumaretWindowCanvas : public TestSupport::MainWindowFixture
{};

TEST_F(LumaretWindowCanvas, KeepsItsSizeFromTheFirstLookToTheEndOfTheOpen)
{
    // A JPEG large enough for a reduced first look and an open that takes a
    // while.
    wxImage picture(3000, 2000);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 3000; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(60 + x / 20), static_cast<unsigned char>(70 + y / 20),
                           static_cast<unsigned char>(((x / 150 + y / 150) % 2) ? 180 : 100));
    photo = wxFileName::CreateTempFileName("lumaret-canvas") + ".jpg";
    picture.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    ASSERT_TRUE(picture.SaveFile(photo, wxBITMAP_TYPE_JPEG));

    window = makeWindow(wxSize(900, 700));
    CanvasWatcher watcher(window);
    window->getProject()->addListener(&watcher);
    window->openImageAfterFirstPaint(photo.utf8_string());
    ASSERT_TRUE(GUITest::showAndWait(window));
    const bool wizardUp = GUITest::waitFor(
        [&] {
            watcher.sample();
            return window->getImageWizard() && window->getImageWizard()->IsShown();
        },
        20000);
    window->getProject()->removeListener(&watcher);
    ASSERT_TRUE(wizardUp);
    GUITest::pumpEvents();
    watcher.sample();

    ASSERT_NE(watcher.firstLookWindow, wxSize()) << "no first look was shown";
    EXPECT_EQ(text(watcher.firstLookDrawnFor), text(watcher.firstLookWindow))
        << "the first look was drawn for another size than its window's";
    EXPECT_EQ(watcher.sizesSeen(), text(watcher.firstLookWindow)) << "the canvas's window changed size during the open";
    EXPECT_EQ(text(window->getDisplayPanel()->getCanvas()->GetClientSize()), text(watcher.firstLookWindow));
}

} // namespace
