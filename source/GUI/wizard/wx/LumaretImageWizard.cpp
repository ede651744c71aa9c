#include "GUI/wizard/wx/LumaretImageWizard.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "GUI/colourmapping/ColourMappingPanelModel.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/project/ImageProject.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/WizardPlacement.h"
#include "GUI/wizard/WizardUndoSession.h"
#include "GUI/wizard/wx/ColourCorrectionWizardPage.h"
#include "GUI/wizard/wx/DisplayGrabLayerHost.h"
#include "GUI/wizard/wx/LIWMenuPage.h"
#include "GUI/wizard/wx/LIWWelcomePage.h"
#include "GUI/wizard/wx/LuminanceWizardPage.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

LumaretImageWizard::LumaretImageWizard(wxWindow* parent, const GUI::CCWTargetColourEditorFactory& colourEditors)
{
    const wxBitmap picture = GUI::loadDataBitmap("images/LumaretWizard.png");
    if (!Create(parent, wxID_ANY, _("Image Enhancement Wizard"), picture, wxDefaultPosition,
                wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW))
        return;

    // Ctrl+Z and Ctrl+Y pressed in the wizard travel up to the main window,
    // which undoes inside the wizard's sub-stack.
    GUI::copyRootWindowAcceleratorTable(this);
    SetExtraStyle(GetExtraStyle() & ~wxWS_EX_BLOCK_EVENTS);

    Bind(wxEVT_WIZARD_CANCEL, &LumaretImageWizard::onCancel, this, GetId());
    Bind(wxEVT_WIZARD_FINISHED, &LumaretImageWizard::onFinished, this, GetId());

    // Enter in a page's field takes the value only: left unhandled, the
    // toolkit would press the default button (Next) as well.
    Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
    // Back on a page without a previous one would end the wizard.
    Bind(wxEVT_BUTTON, &LumaretImageWizard::onBack, this, wxID_BACKWARD);

    welcomePage = new LIWWelcomePage(this);
    GetPageAreaSizer()->Add(welcomePage);
    menuPage = new LIWMenuPage(this, welcomePage, colourEditors);
    welcomePage->SetNext(menuPage);

    Bind(wxEVT_CLOSE_WINDOW, &LumaretImageWizard::onClose, this);
}

LumaretImageWizard::~LumaretImageWizard() = default;

void LumaretImageWizard::runWizard(const GUI::WizardContext& theContext)
{
    if (!welcomePage || running)
        return;
    running = true;
    context = theContext;
    if (!context.grabLayers && context.display)
        context.grabLayers = std::make_shared<GUI::DisplayGrabLayerHost>(context.display);
    project = context.project;
    undoSession = std::make_unique<GUI::WizardUndoSession>(GUI::globalUndoStack, [this] { endPendingEdits(); });
    undoSession->begin(_("Wizard Adjustments").utf8_string());
    menuPage->setWizardContext(context);
    ShowPage(welcomePage, true);
    Show();
}

void LumaretImageWizard::endPendingEdits()
{
    if (context.colourAdjust)
        context.colourAdjust->commitPendingUndo();
    // A colour-mapping editor visit keeps its entries, which land in the
    // wizard's sub-stack.
    if (context.mappingPanel)
        context.mappingPanel->endEditorVisit();
    if (auto open = project.lock())
        open->commitPendingUndo();
}

void LumaretImageWizard::drop()
{
    // A grab going on must not reach the next image's display.
    if (menuPage && menuPage->getLuminancePage())
        menuPage->getLuminancePage()->closeGrabDialog();
    if (undoSession)
        undoSession->drop();
}

void LumaretImageWizard::resumeUndo()
{
    if (undoSession)
        undoSession->resume();
}

bool LumaretImageWizard::ShowPage(wxWizardPage* page, bool goingForward)
{
    const bool shown = wxWizard::ShowPage(page, goingForward);
    wxWizardPage* current = GetCurrentPage();
    // Back exists only where there is a page to go back to (the toolkit
    // leaves it enabled on the first page, where it would end the wizard).
    if (wxWindow* back = FindWindow(wxID_BACKWARD))
        back->Enable(current && current->GetPrev());
    // The colour page asks the user to draw on the picture: the wizard moves
    // out of its way.
    if (shown && current && menuPage && current == menuPage->getColourCorrectionPage())
        welcomePage->startSlide(placeBesidePicture());
    return shown;
}

wxPoint LumaretImageWizard::placeBesidePicture() const
{
    wxWindow* pictureWindow = context.display;
    if (!pictureWindow)
        return GetPosition();
    const int display = wxDisplay::GetFromWindow(pictureWindow);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxRect picture = pictureWindow->GetScreenRect();
    const wxSize size = GetSize();
    const GUI::WizardPlacement::Point at = GUI::WizardPlacement::besidePicture(
        {screen.x, screen.y, screen.width, screen.height}, {picture.x, picture.y, picture.width, picture.height},
        size.GetWidth(), size.GetHeight());
    return wxPoint(at.x, at.y);
}

void LumaretImageWizard::onBack(wxCommandEvent& event)
{
    wxWizardPage* page = GetCurrentPage();
    if (page && page->GetPrev())
        event.Skip();
}

void LumaretImageWizard::onCancel(wxWizardEvent& event)
{
    if (undoSession)
        undoSession->cancel();
    event.Skip();
}

void LumaretImageWizard::onFinished(wxWizardEvent& event)
{
    if (undoSession)
        undoSession->finish();
    event.Skip();
}

void LumaretImageWizard::onClose(wxCloseEvent& event)
{
    if (event.CanVeto())
        event.Veto();
    // Exactly what the Cancel button does: the current page hears the cancel
    // event, then the wizard hides itself.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(this);
    ProcessWindowEvent(cancel);
    if (!event.CanVeto())
        event.Skip();
}
