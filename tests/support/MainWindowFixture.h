#pragma once

#include "support/AnsweringPrompt.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class LumaretWindow;

namespace TestSupport
{

/// The main window as the tests of the program meet it: its own empty
/// configuration folder (the user's layout files stay out), an answering
/// prompt, the window shown with a photograph opened the way the command
/// line opens it (after the display's first paint), and everything taken
/// down again with an empty undo history. Fixtures with their own test base
/// (parameterised ones) hold it and call `setUp` and `tearDown`;
/// `MainWindowFixture` is it as a plain test fixture.
class MainWindowHarness
{
public:
    virtual ~MainWindowHarness() = default;

    void setUp();
    void tearDown();

    /// Makes the window (`makeWindow`), opens `photoPath` after its first
    /// paint, shows it and waits until the image is open and drawn and its
    /// wizard is on screen. The photograph is deleted at tear-down.
    void openWindowWithPhoto(const wxString& photoPath, const wxSize& size = wxSize(900, 700));
    /// Makes the window without a photograph and waits until it is shown.
    void openWindow(const wxSize& size = wxSize(900, 700));
    /// The main window with the fixture's prompt; fixtures that hand it more
    /// override this.
    virtual LumaretWindow* makeWindow(const wxSize& size);

    /// Presses Cancel on the image wizard that an open starts, as a person
    /// who works on the picture directly does, and waits until it is gone.
    void dismissWizard();
    /// The display's centre pixel on screen; black while nothing is drawn.
    wxColour displayCentre() const;

    wxString configFolder;
    wxString photo;
    std::shared_ptr<AnsweringPrompt> prompt = std::make_shared<AnsweringPrompt>();
    LumaretWindow* window = nullptr;
};

/// Opens `path` as a person does through File > Open: the menu command, the
/// open dialog answered with `path` (empty: cancelled), then the event loop
/// until the open has ended, as far as the image wizard it starts. True when
/// the image at `path` is open then; false when the dialog was cancelled or
/// the open failed (a failure is told through `prompt`).
bool openFromFileMenu(LumaretWindow& window, AnsweringPrompt& prompt, const std::string& path);

/// Picks entry `item` of the zoom toolbar's list ("100%" is 7, "200%" 10), as
/// a person does: the selection and the choice event the list sends.
void chooseZoomItem(LumaretWindow& window, int item);

class MainWindowFixture : public ::testing::Test, public MainWindowHarness
{
protected:
    void SetUp() override { setUp(); }
    void TearDown() override { tearDown(); }
};

} // namespace TestSupport
