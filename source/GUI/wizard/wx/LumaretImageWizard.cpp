#include "GUI/wizard/wx/LumaretImageWizard.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingPanelModel.h"
#include "GUI/display/IDPViewState.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/project/ImageProject.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/WizardPlacement.h"
#include "GUI/wizard/WizardUndoSession.h"
#include "GUI/wizard/wx/CCWSubPageContainer.h"
#include "GUI/wizard/wx/ColourCorrectionWizardPage.h"
#include "GUI/wizard/wx/DisplayGrabLayerHost.h"
#include "GUI/wizard/wx/LIWMenuPage.h"
#include "GUI/wizard/wx/LIWWelcomePage.h"
#include "GUI/wizard/wx/LuminanceWizardPage.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <utility>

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
    // The wizard takes its size from the pages chained behind the welcome
    // page: the problem-choice page joins the chain once its own pages are
    // there (`buildNextPage`).
    menuPage = new LIWMenuPage(this, welcomePage, colourEditors);

    Bind(wxEVT_CLOSE_WINDOW, &LumaretImageWizard::onClose, this);
}

LumaretImageWizard::~LumaretImageWizard() = default;

bool LumaretImageWizard::buildNextPage()
{
    if (!menuPage || welcomePage->GetNext())
        return true;
    if (!menuPage->makeNextPage())
        return false;
    welcomePage->SetNext(menuPage);
    return true;
}

namespace
{

GUI::WizardPlacement::Rect toPlacement(const wxRect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

/// The screen rectangle of an image rectangle (source-image pixels, y up) as
/// the display shows it, cut to the display's canvas; empty without a
/// picture in view.
wxRect onScreen(const GUI::ImageDisplayPanel& display, const GUI::ImageRect& rect)
{
    const GUI::IDPViewState& view = display.getViewState();
    wxWindow* canvas = display.getCanvas();
    if (!canvas || !view.hasImage())
        return wxRect();
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    bool first = true;
    for (const auto& [cornerX, cornerY] : {std::pair<double, double>{rect.x, rect.y},
                                           {rect.x + rect.width, rect.y},
                                           {rect.x, rect.y + rect.height},
                                           {rect.x + rect.width, rect.y + rect.height}}) {
        double x = cornerX;
        double y = cornerY;
        if (!view.virtualToScreen(&x, &y, 0))
            return wxRect();
        // Window pixels count from the bottom, in the canvas's device pixels;
        // the toolkit's from the top, in its own (half as many each way on a
        // screen it scales by 2).
        y = view.getClientHeight() - y;
        x /= display.getPixelRatio();
        y /= display.getPixelRatio();
        left = first ? x : std::min(left, x);
        right = first ? x : std::max(right, x);
        bottom = first ? y : std::max(bottom, y);
        top = first ? y : std::min(top, y);
        first = false;
    }
    // Every pixel the rectangle touches, partly covered ones too.
    const wxPoint origin = canvas->ClientToScreen(wxPoint(0, 0));
    const int x0 = static_cast<int>(std::floor(left));
    const int y0 = static_cast<int>(std::floor(top));
    const wxRect shown(origin.x + x0, origin.y + y0, static_cast<int>(std::ceil(right)) - x0,
                       static_cast<int>(std::ceil(bottom)) - y0);
    return shown.Intersect(canvas->GetScreenRect());
}

} // namespace

void LumaretImageWizard::runWizard(const GUI::WizardContext& theContext)
{
    if (!welcomePage || running)
        return;
    while (!buildNextPage()) {
    }
    running = true;
    context = theContext;
    if (!context.grabLayers && context.display)
        context.grabLayers = std::make_shared<GUI::DisplayGrabLayerHost>(context.display);
    project = context.project;
    undoSession = std::make_unique<GUI::WizardUndoSession>(GUI::globalUndoStack, [this] { endPendingEdits(); });
    undoSession->begin(_("Wizard Adjustments").utf8_string());
    menuPage->setWizardContext(context);
    layOutPages();
    ShowPage(welcomePage, true);
    Show();
}

void LumaretImageWizard::layOutPages()
{
    // The pages make their texts 200 pixels wide, and tall; the wizard takes
    // its size once, at its first page, from every page's. Laid out at the
    // page area's width first, the texts re-wrap (on their size events) to
    // the height they will be shown with, so the wizard is no taller than
    // its pages need and its buttons stay on a small screen.
    const int width = GetPageAreaSizer()->CalcMin().GetWidth();
    for (wxWindow* child : GetChildren())
        if (auto* page = dynamic_cast<wxWizardPage*>(child)) {
            page->SetSize(width, std::max(page->GetSize().GetHeight(), 1));
            page->Layout();
        }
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
    // The exposure page's Grab and the colour page ask the user to work on
    // the picture: the wizard moves beside it, clear of a reference area
    // drawn there before.
    if (shown && current && menuPage) {
        GUI::ColourCorrectionWizardPage* colour = menuPage->getColourCorrectionPage();
        if (current == colour) {
            const std::shared_ptr<GUI::ColourMapping> mapping = colour->getContainer()->getColourMapping();
            const bool drawn = mapping && mapping->getSourceImage();
            welcomePage->startSlide(placeBesidePicture(drawn ? &mapping->getSourceRect() : nullptr));
        } else if (current == menuPage->getLuminancePage()) {
            welcomePage->startSlide(placeBesidePicture(nullptr));
        }
    }
    return shown;
}

wxPoint LumaretImageWizard::placeBesidePicture(const GUI::ImageRect* region) const
{
    const GUI::ImageDisplayPanel* display = context.display;
    if (!display)
        return GetPosition();
    const int index = wxDisplay::GetFromWindow(display);
    wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    const GUI::IDPViewState& view = display->getViewState();
    const wxRect picture = onScreen(*display, GUI::ImageRect(0.0, 0.0, view.getImageWidth(), view.getImageHeight()));
    const wxRect regionShown = region ? onScreen(*display, *region) : wxRect();
    const wxSize size = GetSize();
    // Never over the main window's menus, as long as the wizard fits below
    // them: the screen above the main window's content is left out.
    if (wxWindow* mainWindow = GetParent()) {
        const int contentTop = GUI::contentOnScreen(mainWindow).y;
        const int below = screen.GetBottom() + 1 - contentTop;
        if (contentTop > screen.y && below >= size.GetHeight()) {
            screen.height = below;
            screen.y = contentTop;
        }
    }
    const GUI::WizardPlacement::Point at = GUI::WizardPlacement::besidePicture(
        toPlacement(screen), toPlacement(picture), toPlacement(regionShown), size.GetWidth(), size.GetHeight());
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
