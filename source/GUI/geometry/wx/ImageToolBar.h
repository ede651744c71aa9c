#pragma once

#include <wx/aui/auibar.h>

#include <memory>

class wxCommandEvent;
class wxMouseEvent;

namespace GUI
{

class CropGGUIELayer;
class ImageDisplayPanel;
class ImageProject;
class RotateGGUIELayer;
class ScaleCropRotateDialog;

/// The dockable toolbar of the geometry tools: the toggles Crop and Rotate
/// put the crop tool and the rotate tool on the image display panel and take
/// them off again; the push tool Scale shows the scale, crop and rotate
/// dialog. A double click on Crop or Rotate shows the dialog and turns that
/// tool on.
///
/// The toolbar makes both tool layers and the dialog when it is built and
/// keeps them for its whole life; switching a tool off and on reuses its
/// layer. The dialog is a top-level window whose parent is the toolbar's
/// parent, so that window's tree destroys it; the toolbar never deletes it.
/// The display panel is not owned and may be null (the toggles then change
/// only their own state); it must outlive the toolbar. The toolbar, its tools
/// and the dialog follow the project by weak pointer: its owner alone decides
/// how long it lives. Installed layers stay on the panel when the toolbar
/// goes (the panel's GUI engine holds them). GUI thread only.
class ImageToolBar : public wxAuiToolBar
{
public:
    /// Throws what the layers throw for a missing pointer file
    /// (`FileLoadException`) and `Exception` ET_NULL_POINTER for a null
    /// project (from the dialog). The icons "icons/22x22/crop.png",
    /// "rotate.png" and "scale.png" are read from the data folder; a missing
    /// icon leaves its tool without a picture.
    ImageToolBar(wxWindow* parent, ImageDisplayPanel* displayPanel, wxWindowID id, const wxPoint& position,
                 const wxSize& size, long style, const std::shared_ptr<ImageProject>& project);
    ~ImageToolBar() override;

    /// Installs the crop layer on top of the panel's layers (once), and shows
    /// the Crop tool on.
    void activateCropTool();
    /// Takes the crop layer off, shows the Crop tool off, and clears a crop
    /// region that covers the whole image.
    void deactivateCropTool();
    /// Installs the rotate layer on top (once; `reset` then puts the handle
    /// back at the window centre), and shows the Rotate tool on.
    void activateRotateTool(bool reset);
    /// Takes the rotate layer off and shows the Rotate tool off; the rotation
    /// stays.
    void deactivateRotateTool();

    ScaleCropRotateDialog* getDialog() const { return dialog; }
    const std::shared_ptr<CropGGUIELayer>& getCropLayer() const { return cropLayer; }
    const std::shared_ptr<RotateGGUIELayer>& getRotateLayer() const { return rotateLayer; }
    bool isCropActive() const { return cropActive; }
    bool isRotateActive() const { return rotateActive; }
    int getCropToolId() const;
    int getRotateToolId() const;
    int getScaleToolId() const;

    /// When `enable` differs from the toolbar's enabled state (a disabled
    /// parent counts), enables or disables the three tools and repaints;
    /// then the window's own enable. Returns whether the window's own flag
    /// changed.
    bool Enable(bool enable = true) override;

private:
    void createTools();
    void onCropTool(wxCommandEvent& event);
    void onRotateTool(wxCommandEvent& event);
    void onScaleTool(wxCommandEvent& event);
    void onDoubleClick(wxMouseEvent& event);
    void showDialog();

    ImageDisplayPanel* displayPanel; // not owned; may be null (see class comment)
    std::shared_ptr<CropGGUIELayer> cropLayer;
    std::shared_ptr<RotateGGUIELayer> rotateLayer;
    std::weak_ptr<ImageProject> project;
    bool cropActive = false;
    bool rotateActive = false;
    // Items of this toolbar, owned by it.
    wxAuiToolBarItem* cropTool = nullptr;
    wxAuiToolBarItem* rotateTool = nullptr;
    wxAuiToolBarItem* scaleTool = nullptr;
    ScaleCropRotateDialog* dialog = nullptr; // child of the parent's window tree
};

} // namespace GUI
