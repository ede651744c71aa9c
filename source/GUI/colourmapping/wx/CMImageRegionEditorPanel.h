#pragma once

#include "GUI/common/CommonPrompt.h"
#include "GUI/colourmapping/CMRegionViewFitter.h"
#include "GUI/colourmapping/ColourMappingListener.h"

#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxCommandEvent;
class wxFileDialog;
class wxTextCtrl;

namespace GUI
{

class ColourMapping;
class ColourMappingGGUIELayer;
class ImageDisplayPanel;
class ZoomToolBar;

/// Observers of a region editor panel. The interface has no operations yet:
/// the colour entry that owns the editor registers so that reports can be
/// added without changing its callers.
class CMImageRegionEditorPanelListener
{
public:
    virtual ~CMImageRegionEditorPanelListener() = default;
};

/// The region editor's questions to the user: the common ones (it tells
/// that loading failed) and, of its own, choosing an image file. The
/// program's own form shows the open-image dialog (one for the panel's life,
/// so it remembers the folder) and the common message boxes over the panel;
/// tests script the answers.
class CMImageRegionEditorPrompt : public CommonPrompt
{
public:
    /// The open-image dialog, starting at `initialPath` when it is not empty
    /// (else where it was left). On OK writes the chosen path and returns
    /// true.
    virtual bool chooseImageFile(const wxString& initialPath, wxString* path) = 0;
};

/// Edits one side (source or target) of one colour mapping as a rectangle of
/// an image file other than the opened photograph: loads the file into a
/// display panel of its own, where a region picking layer in single-mapping
/// mode draws, moves and resizes the side's region. A compact zoom toolbar
/// with a "Pan/Zoom to region" tool, a reset button and a file name field
/// with a "Browse" button surround the display. The panel follows the
/// mapping: whenever the edited side changes (a measurement, an undo,
/// another editor) it shows the side's image and region again.
///
/// A child window owned by its parent; its controls are its children. It
/// listens to the edited mapping (registration user value 0) and leaves it
/// when destroyed; the layer is owned by the panel. Listeners are not owned.
/// Image files are untrusted input: they are read through `ImageCPU`, and a
/// file that cannot be read is reported and changes nothing. GUI thread only.
class CMImageRegionEditorPanel : public wxPanel, public ColourMappingListener
{
public:
    CMImageRegionEditorPanel(wxWindow* parent, const wxString& name);
    ~CMImageRegionEditorPanel() override;

    /// Appends `window` at the right end of the tool row. Throws `Exception`
    /// `ET_NULL_POINTER` for a null window; the row is then unchanged.
    void addToolBarControl(wxWindow* window);

    /// The edited mapping (or none) and side (true: target). A different
    /// mapping or side refreshes the panel and brings the region into view;
    /// the same pair again does nothing.
    void setColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool targetSide);

    /// Reads `fileName` and shows it; the edited side loses its region, so a
    /// rectangle drawn next becomes the side's region in that file. On
    /// success the file name field shows the name. Any `Exception` is shown
    /// through the prompt and answers false, leaving mapping, display and file
    /// name as they were.
    bool loadImage(const std::string& fileName);

    /// Zooms and scrolls the display so that the side's region is centred:
    /// a large region fills 85 % of the window, a tiny one a tenth of it.
    /// Nothing without a mapping or without an image on the side.
    void panZoomToRegion();

    void addListener(CMImageRegionEditorPanelListener* listener);

    void colourMappingChanged(ColourMapping* mapping, bool sourceChanged, bool targetChanged, int userValue) override;

    /// Replaces the prompt (tests script answers through it). Null is ignored.
    void setPrompt(std::unique_ptr<CMImageRegionEditorPrompt> prompt);

    // ---- State and children, for the owner and for inspection.

    const std::shared_ptr<ColourMapping>& getColourMapping() const { return mapping; }
    bool isTargetSide() const { return targetSide; }
    const std::string& getImageFileName() const { return imageFileName; }
    ZoomToolBar* getZoomToolBar() const { return zoomToolBar; }
    ImageDisplayPanel* getDisplay() const { return display; }
    const std::shared_ptr<ColourMappingGGUIELayer>& getLayer() const { return layer; }
    wxTextCtrl* getFileNameField() const { return fileNameField; }
    wxButton* getBrowseButton() const { return browseButton; }
    wxButton* getResetButton() const { return resetButton; }
    int getPanZoomToolId() const { return panZoomToolId; }

private:
    void buildControls();
    void updateMinSize();
    void updateFromMapping(bool zoom);
    void refreshImage(bool zoom);
    void onPanZoomTool(wxCommandEvent& event);
    void onReset(wxCommandEvent& event);
    void onBrowse(wxCommandEvent& event);
    void onFileNameEnter(wxCommandEvent& event);
    /// The field's text as a narrow (UTF-8) path, and back.
    std::string fieldText() const;
    void showFileName(const std::string& fileName);

    std::vector<CMImageRegionEditorPanelListener*> listeners;
    std::shared_ptr<ColourMapping> mapping;
    bool targetSide = false;
    wxBoxSizer* toolRow = nullptr; // owned by the panel's sizer
    ZoomToolBar* zoomToolBar = nullptr;
    ImageDisplayPanel* display = nullptr;
    std::shared_ptr<ColourMappingGGUIELayer> layer;
    wxTextCtrl* fileNameField = nullptr;
    wxButton* browseButton = nullptr;
    wxButton* resetButton = nullptr;
    std::unique_ptr<CMImageRegionEditorPrompt> prompt;
    std::string imageFileName;
    CMRegionViewFitter fitter{0.85, 0.1};
    int panZoomToolId = wxID_ANY;
};

} // namespace GUI
