/*
 * Drives a real main window through a test: `setUp` prepares the configuration folder, one of the
 * open methods creates and shows the window, and `tearDown` removes both. Actions are sent as wx
 * events to the window's own handlers, and the results are awaited by running the event loop until
 * a condition holds. The undo history is global, so it is emptied before and after each test. The
 * `ASSERT_` checks leave just the helper they stand in, so a caller that must not go on has to
 * check for a failure itself.
 */
#include "support/MainWindowFixture.h"

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/project/ImageProject.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "app/LumaretWindow.h"
#include "support/GUITestHarness.h"
#include "support/UndoHistory.h"

#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace TestSupport
{

void MainWindowHarness::setUp()
{
    emptyGlobalHistory();
    configFolder = wxFileName::CreateTempFileName("lumaret-config");
    // `CreateTempFileName` creates a file to reserve the unique name, and it has to go before a
    // folder can take that name.
    wxRemoveFile(configFolder);
    wxFileName::Mkdir(configFolder);
    wxSetEnv("XDG_CONFIG_HOME", configFolder);
}

void MainWindowHarness::tearDown()
{
    if (window)
        window->Destroy();
    window = nullptr;
    // `Destroy` on a top-level window only schedules the deletion. The event loop has to run for
    // the window to go, and that should happen before its configuration folder is removed.
    GUITest::pumpEvents();
    if (!photo.empty())
        wxRemoveFile(photo);
    wxFileName::Rmdir(configFolder, wxPATH_RMDIR_RECURSIVE);
    emptyGlobalHistory();
}

LumaretWindow* MainWindowHarness::makeWindow(const wxSize& size)
{
    return new LumaretWindow("Lumaret", size, prompt);
}

void MainWindowHarness::openWindow(const wxSize& size)
{
    window = makeWindow(size);
    ASSERT_TRUE(GUITest::showAndWait(window));
}

void MainWindowHarness::openWindowWithPhoto(const wxString& photoPath, const wxSize& size)
{
    photo = photoPath;
    window = makeWindow(size);
    // Asked for before the window is shown, since the open waits for the first paint.
    window->openImageAfterFirstPaint(photo.utf8_string());
    ASSERT_TRUE(GUITest::showAndWait(window));
    ASSERT_TRUE(GUITest::waitFor([this] { return window->getProject()->isImageOpen(); }, 10000));
    // Black stands for "not drawn yet", so a photograph whose centre pixel is pure black would
    // time out here.
    ASSERT_TRUE(GUITest::waitFor([this] { return displayCentre() != wxColour(0, 0, 0); }, 10000));
    ASSERT_TRUE(GUITest::waitFor([this] { return window->getImageWizard() != nullptr; }, 10000));
    ASSERT_TRUE(GUITest::waitFor([this] { return window->getImageWizard()->IsShown(); }));
}

void MainWindowHarness::dismissWizard()
{
    // It comes in the turns after the picture is shown.
    ASSERT_TRUE(GUITest::waitFor([this] { return window->getImageWizard() != nullptr; }, 30000));
    LumaretImageWizard* wizard = window->getImageWizard();
    wxWindow* cancel = wizard->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
    // The window has to let go of the wizard while it handles the click, with no turn of the event
    // loop in between.
    ASSERT_EQ(window->getImageWizard(), nullptr);
    // Gone from the screen once the toolkit has destroyed it.
    ASSERT_TRUE(GUITest::waitFor([wizard] { return wxTopLevelWindows.Find(wizard) == nullptr; }));
    GUITest::pumpFor(100);
}

void chooseZoomItem(LumaretWindow& window, int item)
{
    wxComboBox* combo = window.getZoomToolBar()->getComboBox();
    // `SetSelection` changes the list without sending an event, so the choice event is built and
    // sent by hand below.
    combo->SetSelection(item);
    wxCommandEvent choice(wxEVT_COMBOBOX, combo->GetId());
    choice.SetEventObject(combo);
    choice.SetInt(item);
    combo->HandleWindowEvent(choice);
}

bool openFromFileMenu(LumaretWindow& window, AnsweringPrompt& prompt, const std::string& path)
{
    prompt.openPath = path;
    // The count tells whether the command got as far as a dialog: if it is unchanged afterwards,
    // the command was cancelled earlier.
    const std::size_t dialogsBefore = prompt.openDialogStarts.size();
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    open.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(open);
    prompt.openPath.clear();
    // Cancelled before the dialog (unsaved changes) or in it: no open began.
    if (prompt.openDialogStarts.size() == dialogsBefore || path.empty())
        return false;
    // A large picture at load 30 takes a while; the wait ends as soon as the
    // open does.
    if (!GUITest::waitFor([&window] { return !window.isOpeningImage(); }, 120000))
        return false;
    // An open image is not proof enough, as it may be the one from before a failed open; the path
    // has to match too.
    const GUI::ImageProject& project = *window.getProject();
    if (!project.isImageOpen() || project.getPath() != path)
        return false;
    // The wizard is built in the turns after the picture is shown.
    return GUITest::waitFor([&window] { return window.getImageWizard() != nullptr; }, 120000);
}

wxColour MainWindowHarness::displayCentre() const
{
    wxWindow* canvas = window->getDisplayPanel()->getCanvas();
    const wxImage shot = GUITest::screenshot(canvas);
    // A failed screenshot answers black as well, so a caller waiting for a drawn picture simply
    // tries again.
    if (!shot.IsOk())
        return wxColour(0, 0, 0);
    return GUITest::pixelAt(shot, wxPoint(shot.GetWidth() / 2, shot.GetHeight() / 2));
}

} // namespace TestSupport
