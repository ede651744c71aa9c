#pragma once

#include "GUI/wizard/WizardContext.h"
#include "GUI/wizard/wx/CCWTargetColourEditor.h"

#include <wx/wizard.h>

#include <memory>

class LIWMenuPage;
class LIWWelcomePage;
class wxCloseEvent;

namespace GUI
{
class ImageProject;
struct ImageRect;
class WizardUndoSession;
} // namespace GUI

/// The image wizard that meets every photograph after it was opened: a
/// welcome page, a page on which the user ticks what is wrong with the
/// picture, the correction pages for the ticks and a final page. It is shown
/// without being modal and floats above the main window, so the user can go
/// on working there, and pick regions on the image, while it is open.
///
/// Every change made while it runs, on its pages or in the main window, is
/// collected in one undo sub-stack "Wizard Adjustments" of `globalUndoStack`:
/// Finish keeps it as one entry, Cancel (and the close box) takes it back.
/// Handlers bound to the cancel and finished events after construction (the
/// main window's) run before the pages' and the wizard's own, which comes
/// last.
///
/// A top-level child of the main window, destroyed by it; the models, the
/// display and the project handed to `runWizard` belong to the main window
/// and outlive it.
/// GUI thread only.
class LumaretImageWizard : public wxWizard
{
public:
    /// Builds the wizard, hidden: the window, the welcome page and the
    /// problem-choice page; the other pages come from `buildNextPage` (or
    /// `runWizard`), so that a window that meets a picture just opened
    /// builds the wizard a page at a time between its events. The colour
    /// page's target step shows an editor made by `colourEditors` (none when
    /// it is empty). When the toolkit cannot make the window, no page exists
    /// and `runWizard` does nothing.
    explicit LumaretImageWizard(wxWindow* parent, const GUI::CCWTargetColourEditorFactory& colourEditors = {});
    ~LumaretImageWizard() override;

    /// Makes the next page not made yet; true once every page is made (at
    /// once without a window).
    bool buildNextPage();

    /// Makes the pages not made yet, opens the undo sub-stack, hands the
    /// context to the correction pages and shows the welcome page and the
    /// window. Does nothing without a window, and when it ran before.
    virtual void runWizard(const GUI::WizardContext& context);
    /// From `runWizard` on.
    bool isRunning() const { return running; }

    /// The main window lets the wizard go without Finish or Cancel (another
    /// image opened, the image closed): its sub-stack is closed now, keeping
    /// what it holds as one entry, before anything else can nest in it.
    void drop();
    /// After the main window closed every sub-stack for an operation that
    /// leaves the wizard running (a save, an open or close the user
    /// cancelled): the wizard collects in its sub-stack again.
    void resumeUndo();

    /// The toolkit's page change, then Back enabled exactly where there is
    /// a previous page, and the wizard moved beside the picture (out of the
    /// way of the reference area drawn there) on a page that asks the user
    /// to work on it: the exposure page (its Grab) and the colour page.
    bool ShowPage(wxWizardPage* page, bool goingForward = true) override;

    LIWWelcomePage* getWelcomePage() const { return welcomePage; }
    LIWMenuPage* getMenuPage() const { return menuPage; }
    const GUI::WizardUndoSession* getUndoSession() const { return undoSession.get(); }

private:
    void onBack(wxCommandEvent& event);
    /// Where the wizard stands beside the part of the main window's picture
    /// in view, keeping clear of `region` (source-image pixels; none when
    /// null), wholly on the screen that shows the picture.
    wxPoint placeBesidePicture(const GUI::ImageRect* region) const;
    /// Lays every page out at the width of the page area, so that their
    /// texts are wrapped as they will be shown before the wizard takes its
    /// size from them.
    void layOutPages();
    void onCancel(wxWizardEvent& event);
    void onFinished(wxWizardEvent& event);
    void onClose(wxCloseEvent& event);
    /// Records the edits still pending in the main window's editors.
    void endPendingEdits();

    LIWWelcomePage* welcomePage = nullptr;
    LIWMenuPage* menuPage = nullptr;
    std::unique_ptr<GUI::WizardUndoSession> undoSession;
    std::weak_ptr<GUI::ImageProject> project;
    /// The main window's models and display, as the pages have them.
    GUI::WizardContext context;
    bool running = false;
};
