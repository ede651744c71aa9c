/*
 * Puts the crop, rotate and scale tools on a toolbar and connects them to a display panel and to
 * the dialog. The crop and rotate tools work by adding a gesture layer to the panel and removing
 * it again, with one flag per layer recording whether it is there. A single click switches a tool,
 * while a double click opens the dialog and leaves the tool on. The scale tool has no layer and
 * only opens the dialog.
 */
#include "GUI/geometry/wx/ImageToolBar.h"

#include "GUI/common/wx/DataDirectory.h"
#include "GUI/common/wx/IconLoader.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/geometry/CropGGUIELayer.h"
#include "GUI/geometry/RotateGGUIELayer.h"
#include "GUI/geometry/wx/ImageDisplayPanelRotationView.h"
#include "GUI/geometry/wx/ScaleCropRotateDialog.h"
#include "GUI/common/ErrorMessage.h"
#include "GUI/project/ImageProject.h"
#include "foundation/Exception.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace GUI
{

namespace
{
const float kCropOverlayColour[4] = {0.1f, 0.1f, 0.1f, 1.0f};
const float kRotateHighlightColour[4] = {1.0f, 1.0f, 0.1f, 1.0f};
const float kRotateShadowColour[4] = {0.0f, 0.0f, 0.0f, 0.75f};
const float kRotateLineColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr double kRotateDimFactor = 0.5;

} // namespace

ImageToolBar::ImageToolBar(wxWindow* parent, ImageDisplayPanel* displayPanel_, wxWindowID id, const wxPoint& position,
                           const wxSize& size, long style, const std::shared_ptr<ImageProject>& project_)
    : wxAuiToolBar(parent, id, position, size, style), displayPanel(displayPanel_)
{
    const std::string dataFolder = getDataDirectory().ToStdString();
    cropLayer = std::make_shared<CropGGUIELayer>(kCropOverlayColour, 0, project_, dataFolder);
    // The layer turns the panel through the weak-reference adapter, which also accepts a null
    // panel.
    rotateLayer = std::make_shared<RotateGGUIELayer>(kRotateHighlightColour, kRotateShadowColour,
                                                     std::make_shared<ImageDisplayPanelRotationView>(displayPanel), 0,
                                                     kRotateLineColour, kRotateDimFactor, project_, dataFolder);
    project = project_;
    cropActive = false;
    rotateActive = false;
    // Made after `rotateLayer`, which it receives, so dialog and toolbar work with the same layer
    // object. Its parent is the toolbar's parent, not the toolbar.
    dialog = new ScaleCropRotateDialog(parent, displayPanel, project_, rotateLayer);
    createTools();
}

ImageToolBar::~ImageToolBar()
{
    // Drops only this toolbar's references; a layer lives on for as long as another holder shares
    // it.
    project.reset();
    rotateLayer.reset();
    cropLayer.reset();
}

void ImageToolBar::createTools()
{
    const wxString cropHelp = _("Enables/disables image cropping (double-click to open GUI)");
    // The check kind makes the tool keep a pressed state, which `onCropTool` reads from the event;
    // the scale tool is a plain button.
    cropTool = AddTool(wxID_ANY, _("Crop"), loadDataBitmap("icons/22x22/crop.png"), wxNullBitmap, wxITEM_CHECK,
                       cropHelp, cropHelp, nullptr);
    const wxString rotateHelp = _("Enables/disables image rotation (double-click to open GUI)");
    rotateTool = AddTool(wxID_ANY, _("Rotate"), loadDataBitmap("icons/22x22/rotate.png"), wxNullBitmap, wxITEM_CHECK,
                         rotateHelp, rotateHelp, nullptr);
    const wxString scaleHelp = _("Scale the image");
    scaleTool = AddTool(wxID_ANY, _("Scale"), loadDataBitmap("icons/22x22/scale.png"), wxNullBitmap, wxITEM_NORMAL,
                        scaleHelp, scaleHelp, nullptr);
    // Has to follow the last `AddTool`, since it lays out the tools added so far.
    Realize();

    // The tools were added with `wxID_ANY`, so the ids to bind to are read back from the items.
    Bind(wxEVT_TOOL, &ImageToolBar::onCropTool, this, cropTool->GetId());
    Bind(wxEVT_TOOL, &ImageToolBar::onRotateTool, this, rotateTool->GetId());
    Bind(wxEVT_TOOL, &ImageToolBar::onScaleTool, this, scaleTool->GetId());
    Bind(wxEVT_LEFT_DCLICK, &ImageToolBar::onDoubleClick, this);
}

int ImageToolBar::getCropToolId() const
{
    return cropTool->GetId();
}

int ImageToolBar::getRotateToolId() const
{
    return rotateTool->GetId();
}

int ImageToolBar::getScaleToolId() const
{
    return scaleTool->GetId();
}

void ImageToolBar::activateCropTool()
{
    // The flag keeps the layer from being added twice, for instance when a double click follows a
    // click that already switched the tool on. It is set after the call, so an exception leaves
    // the tool recorded as inactive.
    if (displayPanel && !cropActive) {
        displayPanel->addGestureGUILayer(cropLayer, true);
        cropActive = true;
    }
    // Done even if the layer was already present or there is no panel, so the button also follows
    // calls that did not come from a click.
    ToggleTool(cropTool->GetId(), true);
    Refresh(false);
}

void ImageToolBar::deactivateCropTool()
{
    if (displayPanel && cropActive) {
        displayPanel->removeGestureGUILayer(cropLayer);
        cropActive = false;
    }
    ToggleTool(cropTool->GetId(), false);
    Refresh(false);
    // Leaving the tool drops a crop that covers the whole image, as closing the dialog does.
    // Nothing happens if the project is gone.
    if (const std::shared_ptr<ImageProject> held = project.lock())
        held->clearCropIfWholeImage();
}

void ImageToolBar::activateRotateTool(bool reset)
{
    if (displayPanel && !rotateActive) {
        displayPanel->addGestureGUILayer(rotateLayer, true);
        rotateActive = true;
        // The handle is reset only when the layer is newly added; an activation of a tool that is
        // already on leaves it where the user put it.
        if (reset)
            rotateLayer->resetHandle();
    }
    ToggleTool(rotateTool->GetId(), true);
    Refresh(false);
}

void ImageToolBar::deactivateRotateTool()
{
    if (displayPanel && rotateActive) {
        displayPanel->removeGestureGUILayer(rotateLayer);
        rotateActive = false;
    }
    ToggleTool(rotateTool->GetId(), false);
    Refresh(false);
}

bool ImageToolBar::Enable(bool enable)
{
    // Compared before the base class call below, which changes the state that `IsEnabled` reports.
    // The tools carry their own enabled state and are therefore set one by one.
    if (enable != IsEnabled()) {
        EnableTool(cropTool->GetId(), enable);
        EnableTool(rotateTool->GetId(), enable);
        EnableTool(scaleTool->GetId(), enable);
        Refresh(true);
    }
    return wxAuiToolBar::Enable(enable);
}

void ImageToolBar::showDialog()
{
    dialog->Show();
    dialog->Raise();
}

// An exception escaping a handler would end the main loop's event; the tools'
// errors are reported through the log instead.
void ImageToolBar::onCropTool(wxCommandEvent& event)
{
    try {
        if (event.IsChecked())
            activateCropTool();
        else
            deactivateCropTool();
    } catch (const Exception&) {
        // `std::current_exception` gives the active exception only inside the handler. The message
        // is passed as an argument to "%s", so percent signs in it are not read as format codes.
        wxLogError("%s", wxString::FromUTF8(ErrorMessage::of(std::current_exception()).message));
    }
}

void ImageToolBar::onRotateTool(wxCommandEvent& event)
{
    try {
        // A click asks for a handle reset, unlike the double click, which passes false.
        if (event.IsChecked())
            activateRotateTool(true);
        else
            deactivateRotateTool();
    } catch (const Exception&) {
        wxLogError("%s", wxString::FromUTF8(ErrorMessage::of(std::current_exception()).message));
    }
}

void ImageToolBar::onScaleTool(wxCommandEvent&)
{
    showDialog();
}

void ImageToolBar::onDoubleClick(wxMouseEvent& event)
{
    // Consumed whatever lies under it: the toolbar control's own handling of
    // a double click (a second press) would toggle the tool back.
    wxAuiToolBarItem* item = FindToolByPosition(event.GetX(), event.GetY());
    // The position may hit no tool, which gives null, and the scale tool needs no double click
    // because a single one opens the dialog.
    if (!item || (item != cropTool && item != rotateTool))
        return;
    try {
        // The dialog is shown first, so it is open even if activating the tool throws.
        showDialog();
        // Activates instead of toggling, so the tool ends up on whichever way the first click of
        // the pair switched it.
        if (item == cropTool)
            activateCropTool();
        else
            activateRotateTool(false);
    } catch (const Exception&) {
        wxLogError("%s", wxString::FromUTF8(ErrorMessage::of(std::current_exception()).message));
    }
}

} // namespace GUI
