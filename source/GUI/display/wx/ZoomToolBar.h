#pragma once

#include "GUI/display/IDPUpdateListener.h"
#include "GUI/display/ZoomToolBarModel.h"

#include <wx/aui/auibar.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

class wxComboBox;
class wxCommandEvent;
class wxMouseCaptureLostEvent;

namespace GUI
{

class ImageDisplayPanel;

/// The dockable toolbar that sets the zoom of an image display panel: a combo
/// box of zoom choices with an editable percentage (the full form) and the
/// tools zoom in, zoom out, 1:1 and fit to window (`wxID_ZOOM_IN`,
/// `wxID_ZOOM_OUT`, `wxID_ZOOM_100`, `wxID_ZOOM_FIT`). Zoom in and zoom out
/// zoom continuously while held down. The behaviour lives in its
/// `ZoomToolBarModel`; the toolbar is its window, timer and combo box.
///
/// Connected to one panel, the toolbar follows the panel's image size, crop
/// rectangle, window size, rotation and view, and tells the panel every zoom
/// through `ZTBUpdateListener`. A child window owned by its parent; the
/// registrations with the panel undo themselves when either is destroyed.
/// GUI thread only.
class ZoomToolBar : public wxAuiToolBar, public IDPUpdateListener, private ZoomToolBarHost
{
public:
    /// The compact form has the four tools only. Icons are read from
    /// "icons/22x22" of the data folder; a missing one is logged and its tool
    /// shows an empty picture.
    ZoomToolBar(wxWindow* parent, wxWindowID id, bool compact);
    ~ZoomToolBar() override;

    /// Nothing for a null panel. Otherwise the panel hears every zoom and the
    /// toolbar listens to the panel (flags 0x3B).
    void connectToDisplayPanel(ImageDisplayPanel* panel);
    /// Sets the zoom (final); the panel hears it when it changed.
    void setZoom(double zoom);
    /// Chooses combo item `index` by its zoom (the selection is the caller's).
    void setZoomMode(int index);
    /// Selects combo item `index` (when the toolbar has its combo) and
    /// chooses it as `setZoomMode` does, as a person picking it would.
    void selectZoomMode(int index);
    /// The four tools follow the state; then the toolkit's own.
    bool Enable(bool enable = true) override;

    ZoomToolBarModel& getModel() { return model; }
    wxComboBox* getComboBox() const { return combo; }

    // IDPUpdateListener
    void imageSizeChanged(ImageDisplayPanel* panel, int width, int height, double scale) override;
    void cropRectChanged(ImageDisplayPanel* panel, double x, double y, double width, double height,
                         bool final) override;
    void rotationChanged(ImageDisplayPanel* panel, double angle, int final) override;
    void windowResized(ImageDisplayPanel* panel, int clientWidth, int clientHeight, int width, int height) override;
    void viewChanged(ImageDisplayPanel* panel, double scrollX, double scrollY, double imageScale, double zoom,
                     double scale) override;
    void imageScaleChanged(ImageDisplayPanel* panel, double imageScale) override;

private:
    // ZoomToolBarHost
    int getComboSelection() override;
    void setComboSelection(int index) override;
    void setComboText(const std::string& text) override;
    void replaceComboItem(int index, const std::string& text) override;
    void startTimer(int milliseconds, bool oneShot) override;
    void stopTimer() override;
    bool isTimerOneShot() override;
    void captureMouse() override;
    void releaseMouse() override;
    void refresh() override;

    int toolAt(const wxPoint& position);
    void onTool(wxCommandEvent& event);
    void onComboSelected(wxCommandEvent& event);
    void onComboEnter(wxCommandEvent& event);
    void onComboText(wxCommandEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onTimer(wxTimerEvent& event);

    ZoomToolBarModel model;
    wxComboBox* combo = nullptr;
    wxTimer repeatTimer;
    wxStopWatch stopwatch;
    bool timerOneShot = false;
    /// The combo item chosen last, kept here because wxGTK forgets the
    /// selection whenever the label text changes; typing a zoom clears it.
    int selection = -1;
    bool enabled = true;
};

} // namespace GUI
