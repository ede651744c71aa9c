// The main window started on a JPEG photograph, as the command line starts
// it, again and again: at every start the reduced first look is on screen,
// filling the fitted picture's area, before the whole preview is.
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "GUI/undo/BaseUndoStack.h"
#include "support/AnsweringPrompt.h"
#include "app/LumaretWindow.h"
#include "support/GUITestHarness.h"

#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

/// Whether the canvas shows the picture (no black) at points spread over
/// the area a fitted 3:2 picture covers: a picture drawn smaller, or only
/// in a corner, leaves some of them black.
bool showsThePicture(const wxImage& shot, std::string* why)
{
    if (!shot.IsOk()) {
        *why = "no screenshot";
        return false;
    }
    const int w = shot.GetWidth();
    const int h = shot.GetHeight();
    const double points[][2] = {{0.5, 0.5}, {0.12, 0.5}, {0.88, 0.5}, {0.5, 0.4}, {0.5, 0.6}, {0.8, 0.6}, {0.2, 0.4}};
    for (const auto& p : points) {
        const wxColour c = GUITest::pixelAt(shot, wxPoint(int(p[0] * w), int(p[1] * h)));
        if (c.Red() + c.Green() + c.Blue() < 30) {
            *why = "black at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ") of the canvas";
            return false;
        }
    }
    return true;
}

/// Watches one start: what the canvas showed from the first look until the
/// project reported the whole picture open (the whole preview is drawn only
/// after that).
class StartWatcher : public GUI::ImageProjectListener
{
public:
    explicit StartWatcher(LumaretWindow* window) : window(window) {}

    void imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image>, unsigned, unsigned) override
    {
        // The main window heard it first. Read the screen as it is, without
        // running the event loop, which would paint what was only asked for.
        firstLookHeard = true;
        look();
    }
    void imageOpened(GUI::ImageProject*) override
    {
        if (firstLookHeard)
            look();
        opened = true;
    }
    /// Between the first look and the opened picture, while the loop runs.
    void look()
    {
        if (opened || shown)
            return;
        shown = showsThePicture(GUITest::screenshotAsIs(window->getDisplayPanel()->getCanvas()), &why);
    }

    LumaretWindow* window;
    bool firstLookHeard = false;
    bool opened = false;
    bool shown = false;
    std::string why = "never looked";
};

TEST(LumaretWindowFirstLook, EveryStartOnAJPEGShowsTheFirstLookBeforeTheWholePreview)
{
    const wxString configFolder = wxFileName::CreateTempFileName("lumaret-config");
    wxRemoveFile(configFolder);
    wxFileName::Mkdir(configFolder);
    wxSetEnv("XDG_CONFIG_HOME", configFolder);
    // A 3:2 photograph-sized JPEG with no dark part, large enough that the
    // first look is a reduced decode and the whole open takes a while.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    wxImage picture(3600, 2400);
    for (int y = 0; y < 2400; ++y)
        for (int x = 0; x < 3600; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(80 + x / 30), static_cast<unsigned char>(90 + y / 30),
                           static_cast<unsigned char>(((x / 200 + y / 200) % 2) ? 170 : 110));
    const wxString path = wxFileName::CreateTempFileName("lumaret-start") + ".jpg";
    picture.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_JPEG));

    constexpr int kStarts = 12;
    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto prompt = std::make_shared<TestSupport::AnsweringPrompt>();
        auto* window = new LumaretWindow("Lumaret", wxSize(900, 700), prompt);
        StartWatcher watcher(window);
        window->getProject()->addListener(&watcher);
        window->openImageAfterFirstPaint(path.utf8_string());
        ASSERT_TRUE(GUITest::showAndWait(window));
        EXPECT_TRUE(GUITest::waitFor(
            [&] {
                watcher.look();
                return watcher.opened;
            },
            60000));
        EXPECT_TRUE(watcher.firstLookHeard);
        EXPECT_TRUE(watcher.shown) << watcher.why;
        EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
        window->getProject()->removeListener(&watcher);
        window->Destroy();
        GUITest::pumpEvents();
    }
    wxRemoveFile(path);
    wxFileName::Rmdir(configFolder, wxPATH_RMDIR_RECURSIVE);
    while (GUI::globalUndoStack.popSubStack()) {
    }
}

} // namespace
