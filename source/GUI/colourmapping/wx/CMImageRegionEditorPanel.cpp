/*
 * Shows the image of one mapping side on an OpenGL display, with a gesture layer over it for
 * working on the region, and lets the user replace the image by file name. Changes in the mapping
 * arrive through `setColourMapping` or `colourMappingChanged` and run through `updateFromMapping`
 * and `refreshImage` to the display, the layer and the name field. `loadImage` goes the other way
 * round: it clears the side's region and gives the new image straight to the display and the
 * layer. `imageFileName` is shared by both paths and names the file that the field returns to
 * after a failed load.
 */
#include "GUI/colourmapping/wx/CMImageRegionEditorPanel.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingGGUIELayer.h"
#include "GUI/common/ErrorMessage.h"
#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/FileDialogs.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/common/wx/WxCommonPrompt.h"
#include "GUI/display/wx/IDPBasicRenderer.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/project/ImageOpen.h"
#include "foundation/Exception.h"
#include "foundation/GLException.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageSyncGroup.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageGPU.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace GUI
{

namespace
{

/// The program's own answers: the open-image dialog, made once over the
/// top-level window so it remembers its folder, and the common message boxes
/// over the panel.
// The common message boxes are over the panel, which owns this prompt and
// outlives it.
class WxRegionEditorPrompt : public WxCommonPromptFor<CMImageRegionEditorPrompt>
{
public:
    WxRegionEditorPrompt(wxWindow* dialogParent, wxWindow* panel)
        : WxCommonPromptFor(panel), dialog(createOpenImageFileDialog(dialogParent))
    {}

    bool chooseImageFile(const wxString& initialPath, wxString* path) override
    {
        if (!initialPath.empty()) {
            // A path goes in whole (folder and name); the toolkit refuses a
            // file name that contains a folder.
            dialog->SetDirectory(wxEmptyString);
            dialog->SetPath(initialPath);
        }
        if (dialog->ShowModal() != wxID_OK)
            return false;
        *path = dialog->GetPath();
        return true;
    }

private:
    std::unique_ptr<wxFileDialog> dialog;
};

std::string toNarrow(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Reverses `toNarrow`: file names are UTF-8 in narrow strings. Bytes that are not valid UTF-8 give
// an empty text.
wxString fromNarrow(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

} // namespace

CMImageRegionEditorPanel::CMImageRegionEditorPanel(wxWindow* parent, const wxString& name)
    : layer(std::make_shared<ColourMappingGGUIELayer>())
{
    layer->setTargetSide(false);
    prompt = std::make_unique<WxRegionEditorPrompt>(getBaseWindow(parent), this);
    // The window is created in a second step, so the layer and prompt exist before any control
    // does. When creation fails no controls are built.
    if (Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)) {
        buildControls();
        CentreOnParent(wxBOTH);
    }
}

CMImageRegionEditorPanel::~CMImageRegionEditorPanel()
{
    listeners.clear();
    // The mapping can outlive the panel and holds a plain pointer to it, so the panel has to leave
    // before it is gone.
    if (mapping)
        mapping->removeListener(this);
    // The layer goes before the display it is installed on; it listens to the
    // mapping and leaves it through its own listener base.
    if (display && layer)
        display->removeGestureGUILayer(layer);
}

void CMImageRegionEditorPanel::buildControls()
{
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);

    toolRow = new wxBoxSizer(wxHORIZONTAL);
    zoomToolBar = new ZoomToolBar(this, wxID_ANY, true);
    // A missing icon leaves the tool without a picture, as the zoom
    // toolbar's own tools do; the tool still works.
    const wxBitmap regionBitmap = loadDataBitmap("icons/22x22/viewmag-region.png", FromDIP(wxSize(22, 22)));
    // A freshly reserved id keeps this tool apart from the toolbar's own; the handler is bound
    // below for this id alone.
    panZoomToolId = wxWindow::NewControlId();
    zoomToolBar->AddTool(panZoomToolId, _("Pan/Zoom to region"), regionBitmap, wxNullBitmap, wxITEM_NORMAL,
                         _("Pan/Zoom to region"), _("Pan/Zoom to region"), nullptr);
    // The toolbar has to be realized after the tool is added, or the tool would not appear.
    zoomToolBar->Realize();
    toolRow->Add(zoomToolBar, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    toolRow->AddStretchSpacer(1);
    panelSizer->Add(toolRow, 0, wxEXPAND);

    // The attribute list ends with 0.
    const int glAttributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};
    display = new ImageDisplayPanel(this, glAttributes, "GLCanvas");
    auto renderer = std::make_shared<IDPBasicRenderer>();
    renderer->setDisplayMode(0);
    display->setRenderer(renderer);
    zoomToolBar->connectToDisplayPanel(display);
    panelSizer->Add(display, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    display->addGestureGUILayer(layer, false);

    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, _("Image file name:")), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    nameRow->AddStretchSpacer(1);
    resetButton = new wxButton(this, wxID_ANY, _("R"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    resetButton->SetHelpText(_("Reset the image region (clearing the image too)"));
    resetButton->SetToolTip(_("Reset"));
    nameRow->Add(resetButton, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    panelSizer->Add(nameRow, 0, wxEXPAND);

    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileNameField = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                                   wxDefaultValidator, "text");
    fileNameField->SetHelpText(_("Enter the name of an image file to load"));
    fileNameField->SetToolTip(_("Enter the name of an image file"));
    fileRow->Add(fileNameField, 1, wxEXPAND | wxALL, 5);
    browseButton = new wxButton(this, wxID_ANY, _("Browse"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    browseButton->SetHelpText(_("Select an image file to load"));
    browseButton->SetToolTip(_("Select an image file"));
    fileRow->Add(browseButton, 0, wxALL, 5);
    panelSizer->Add(fileRow, 0, wxEXPAND);

    SetSizer(panelSizer);

    zoomToolBar->Bind(wxEVT_TOOL, &CMImageRegionEditorPanel::onPanZoomTool, this, panZoomToolId);
    resetButton->Bind(wxEVT_BUTTON, &CMImageRegionEditorPanel::onReset, this);
    browseButton->Bind(wxEVT_BUTTON, &CMImageRegionEditorPanel::onBrowse, this);
    fileNameField->Bind(wxEVT_TEXT_ENTER, &CMImageRegionEditorPanel::onFileNameEnter, this);
    // Comes last because it needs both the sizer and the display in place.
    updateMinSize();
}

void CMImageRegionEditorPanel::addToolBarControl(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::CMImageRegionEditorPanel::addToolBarControl");
    toolRow->Add(window, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    updateMinSize();
}

void CMImageRegionEditorPanel::setColourMapping(const std::shared_ptr<ColourMapping>& newMapping, bool newTargetSide)
{
    // Two empty mappings do not count as the same, so passing null to a panel without a mapping
    // still runs the refresh, which empties the name field and the layer.
    const bool same = mapping && mapping == newMapping;
    const bool sideChanged = newTargetSide != targetSide;
    // The old mapping is left before the assignment below, which may drop the last reference to
    // it.
    if (mapping && !same)
        mapping->removeListener(this);
    mapping = newMapping;
    targetSide = newTargetSide;
    if (mapping && !same)
        mapping->addListener(this, 0);
    if (!same || sideChanged)
        updateFromMapping(true);
}

bool CMImageRegionEditorPanel::loadImage(const std::string& fileName)
{
    try {
        // Reading the file and making the graphics-card copy come before the side's region is
        // cleared, so a file that cannot be read leaves the mapping and the view as they were.
        auto imageCPU = std::make_shared<ProcessingEngine::ImageCPU>(fileName);
        // The graphics-card copy needs the shared context current; the
        // display's canvas is where this panel has it.
        if (!display->getGLContext() || !display->getCanvas()->SetCurrent(*display->getGLContext()))
            throw ProcessingEngine::GLException("OpenGL error",
                                                "Could not make the region editor's OpenGL context current", 0);
        // Needs the context made current just above, as do the two image objects built after it.
        ProcessingEngine::GlewInit();
        auto tiled = std::make_shared<ProcessingEngine::TiledImageGPU>(*imageCPU);
        auto mipMapped = std::make_shared<ProcessingEngine::MipMappedImage>(tiled);

        if (mapping) {
            // Reports at once when the side had a region; the refresh that
            // follows is overwritten below.
            if (targetSide)
                mapping->clearTargetRegion();
            else
                mapping->clearSourceRegion();
        }
        // The display draws the mip-mapped graphics-card copy, while the layer is given the image
        // in main memory.
        display->setLayer(0, mipMapped);
        imageFileName = fileName;
        layer->setTargetSide(targetSide);
        // The image is passed directly because the mapping's side has just been cleared and does
        // not hold it.
        layer->setColourMapping(&imageFileName, mapping, imageCPU);
        zoomToolBar->selectZoomMode(2);
        // The field names the file shown, also when the load came from
        // outside the panel or the cleared region emptied it.
        showFileName(imageFileName);
        return true;
    } catch (...) {
        // Told as a failed open of the file is told.
        const ErrorMessage told =
            ErrorMessage::of(ImageOpen::describeFailure(fileName, std::current_exception()),
                             [](const char* text) { return wxGetTranslation(text).utf8_string(); });
        // The failure ends here: callers get false instead of an exception, and the user has
        // already been told.
        prompt->showError(told.message, told.caption);
        return false;
    }
}

void CMImageRegionEditorPanel::panZoomToRegion()
{
    if (!mapping)
        return;
    // A side without an image has no region to fit, so the view stays put.
    const auto& image = targetSide ? mapping->getTargetImage() : mapping->getSourceImage();
    if (!image)
        return;
    const ImageRect rect = targetSide ? mapping->getTargetRect() : mapping->getSourceRect();
    // The fitter works out zoom and scroll from the region and the display size; the first
    // callback supplies the size and the second applies the result.
    fitter.panZoomToRegion(
        rect,
        [this](int* width, int* height) {
            // In the display's device pixels, as its zoom and scrolling.
            const wxSize size = display->GetClientSize() * display->getPixelRatio();
            *width = size.x;
            *height = size.y;
        },
        [this](double zoom, double scrollX, double scrollY) {
            display->setZoom(-1, -1, zoom);
            display->setScrollPosition(scrollX, scrollY);
        });
}

void CMImageRegionEditorPanel::addListener(CMImageRegionEditorPanelListener* listener)
{
    listeners.push_back(listener);
}

void CMImageRegionEditorPanel::colourMappingChanged(ColourMapping* changed, bool sourceChanged, bool targetChanged, int)
{
    // Reports from a mapping other than the one shown are ignored.
    if (!mapping || changed != mapping.get())
        return;
    // Only the shown side matters: with the target shown, a report that just the source changed
    // ends here.
    if (targetSide ? !targetChanged : !sourceChanged)
        return;
    // While the region is dragged the view stays where the user works.
    updateFromMapping(layer->getDragHitType() == CMHT_NONE);
}

void CMImageRegionEditorPanel::setPrompt(std::unique_ptr<CMImageRegionEditorPrompt> newPrompt)
{
    // A null argument keeps the current prompt, so the handlers can use it without a test.
    if (newPrompt)
        prompt = std::move(newPrompt);
}

void CMImageRegionEditorPanel::updateMinSize()
{
    wxSizer* sizer = GetSizer();
    if (!sizer || !display)
        return;
    const wxSize sizerMin = sizer->CalcMin();
    // The display area stays at least m x m pixels.
    const int dh = std::max(display->GetMinSize().y, 0);
    // The 10 is the 5 pixel border left and right of the display. With a sizer minimum of 210 x
    // 160 and a display minimum height of 50, `m` is 200 and the panel's minimum becomes 210 x
    // 320: 200 for the display, 110 for the other rows and 10 extra. An unset display height of -1
    // counts as 0.
    const int m = std::max(sizerMin.x - 10, dh);
    SetMinSize(wxSize(m + 10, m + (sizerMin.y - dh) + 10));
}

void CMImageRegionEditorPanel::updateFromMapping(bool zoom)
{
    refreshImage(zoom);
    // Without a mapping, `refreshImage` has already emptied the name and the field.
    if (mapping) {
        const ColourMapping::FileName& name = targetSide ? mapping->getTargetFileName() : mapping->getSourceFileName();
        imageFileName = name ? *name : std::string();
        showFileName(imageFileName);
    }
}

void CMImageRegionEditorPanel::refreshImage(bool zoom)
{
    if (!mapping) {
        layer->setColourMapping(nullptr, nullptr, nullptr);
        imageFileName.clear();
        showFileName(imageFileName);
        return;
    }
    const std::shared_ptr<ProcessingEngine::Image>& sideImage =
        targetSide ? mapping->getTargetImage() : mapping->getSourceImage();
    // A copy and not a reference, since it may be swapped for the graphics-card image of the same
    // sync group. The layer below still gets the side's own image.
    std::shared_ptr<ProcessingEngine::Image> shown = sideImage;
    if (sideImage) {
        const auto group = sideImage->getImageSyncGroup();
        if (group)
            if (auto gpu = group->getImageGPU())
                shown = gpu;
    }
    display->setLayer(0, shown);
    const ColourMapping::FileName& name = targetSide ? mapping->getTargetFileName() : mapping->getSourceFileName();
    imageFileName = name ? *name : std::string();
    layer->setTargetSide(targetSide);
    layer->setColourMapping(&imageFileName, mapping, sideImage);
    if (zoom)
        panZoomToRegion();
}

void CMImageRegionEditorPanel::onPanZoomTool(wxCommandEvent&)
{
    panZoomToRegion();
}

void CMImageRegionEditorPanel::onReset(wxCommandEvent&)
{
    if (mapping) {
        if (targetSide)
            mapping->clearTargetRegion();
        else
            mapping->clearSourceRegion();
    }
    // Needed even after a clear: a file that was loaded but has no region yet is not in the
    // mapping, so clearing may report nothing and this call takes the image off the display. The
    // false keeps the current zoom and scroll.
    updateFromMapping(false);
}

void CMImageRegionEditorPanel::onBrowse(wxCommandEvent&)
{
    const wxString fieldValue = fileNameField->GetValue();
    wxString chosen;
    if (!prompt->chooseImageFile(fieldValue, &chosen))
        return;
    // Choosing the file already named in the field does not load it again, so its region survives.
    if (chosen == fieldValue)
        return;
    // `ChangeValue` sends no text event, unlike `SetValue`.
    fileNameField->ChangeValue(chosen);
    // After a failed load the field goes back from the rejected name to the last one kept in
    // `imageFileName`.
    if (!loadImage(toNarrow(chosen)))
        showFileName(imageFileName);
}

void CMImageRegionEditorPanel::onFileNameEnter(wxCommandEvent&)
{
    // There is no comparison with the shown name here, so pressing Enter on an unchanged name
    // reloads the file and clears the side's region.
    if (!loadImage(fieldText()))
        showFileName(imageFileName);
}

std::string CMImageRegionEditorPanel::fieldText() const
{
    return toNarrow(fileNameField->GetValue());
}

void CMImageRegionEditorPanel::showFileName(const std::string& fileName)
{
    fileNameField->ChangeValue(fromNarrow(fileName));
}

} // namespace GUI
