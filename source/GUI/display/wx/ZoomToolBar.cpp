/*
 * Joins a wxAuiToolBar to its zoom model and to an image display panel. Toolkit events and the
 * panel's notifications become calls on the model, and the model acts back on the window through
 * the host methods, which change the combo box, run the timer or repaint. The combo box exists in
 * the full form only, so the code that uses it copes with a null pointer or runs only where the
 * box was made. The chosen item is tracked in `selection` beside the toolkit's own state, and each
 * path that changes the choice has to keep the two in step.
 */
#include "GUI/display/wx/ZoomToolBar.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/display/wx/ImageDisplayPanel.h"

#include <wx/bitmap.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <algorithm>

namespace GUI
{
namespace
{
// The results of `toolAt` go to the model as they are, so the model's own constants must equal the
// toolkit's ids; a difference stops the build here.
static_assert(ZoomToolBarModel::kToolZoomIn == wxID_ZOOM_IN, "toolkit id of zoom in");
static_assert(ZoomToolBarModel::kToolZoomOut == wxID_ZOOM_OUT, "toolkit id of zoom out");
static_assert(ZoomToolBarModel::kToolZoom100 == wxID_ZOOM_100, "toolkit id of 1:1");
static_assert(ZoomToolBarModel::kToolZoomFit == wxID_ZOOM_FIT, "toolkit id of fit");

// The model works with UTF-8 `std::string`, hence the conversion. A language change after the
// first call leaves these texts as they were.
ZoomToolBarModel::Texts translatedTexts()
{
    // Translated once, when the first toolbar is made.
    static const ZoomToolBarModel::Texts texts = [] {
        ZoomToolBarModel::Texts t;
        t.fullResolution = _("1:1 (full resolution)").ToStdString(wxConvUTF8);
        t.original = _("Original Image 1:1").ToStdString(wxConvUTF8);
        t.fit = _("Fit to window").ToStdString(wxConvUTF8);
        return t;
    }();
    return texts;
}

// Binding, enabling and hit testing all run over this list. A tool added to the bar but not here
// would be drawn, yet send nothing to the model.
const int kTools[] = {wxID_ZOOM_IN, wxID_ZOOM_OUT, wxID_ZOOM_100, wxID_ZOOM_FIT};
} // namespace

// `model` receives `*this` as its host before `combo`, `repeatTimer` and `selection` are
// initialised, so the model's constructor must not call any host method.
ZoomToolBar::ZoomToolBar(wxWindow* parent, wxWindowID id, bool compact)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize, 0), model(*this, compact, translatedTexts()),
      repeatTimer(this)
{
    if (!compact) {
        AddLabel(wxID_ANY, _("Zoom:"));
        // The items keep the model's order, so a combo index can be passed to the model unchanged.
        wxArrayString items;
        for (const std::string& text : model.getItemTexts())
            items.Add(wxString::FromUTF8(text));
        // Without `wxTE_PROCESS_ENTER` the box would send no `wxEVT_TEXT_ENTER`, and a typed zoom
        // could not be confirmed.
        combo = new wxComboBox(this, wxID_ANY, _("100%"), wxDefaultPosition, wxDefaultSize, items,
                               wxCB_DROPDOWN | wxTE_PROCESS_ENTER, wxDefaultValidator, "comboBox");
        combo->SetHelpText(_("Adjust the display zoom"));
        combo->SetToolTip(_("Adjust the zoom"));
        // Wide enough for the fit to the window with a four-digit zoom ("Fit
        // to window (1234.56%)"): a picture scaled down or cropped fits a
        // window at more than 100 %, and one as small as a hundredth of the
        // window still shows whole.
        const wxString fitShown = items[2] + " (" + wxString::FromUTF8(ZoomToolBarModel::formatPercent(8888.88)) + ")";
        // The field's padding on each side is taken to be as wide as above
        // and below the text, and its drop-down button as wide as the field
        // is tall.
        const wxSize text = combo->GetTextExtent(fitShown);
        const int tall = combo->GetBestSize().y;
        // For a text of 200 by 17 pixels and a field 34 tall this is 200 + 17 + 34 + 4 = 255
        // pixels at standard density. The `max` keeps the padding from turning negative, and -1
        // leaves the height to the toolkit.
        combo->SetMinSize(wxSize(text.x + std::max(0, tall - text.y) + tall + FromDIP(4), -1));
        AddControl(combo, _("Adjust the display zoom"));
        // Reads back whether the toolkit matched the initial text to an item (-1 if not), so that
        // model and toolbar start from the same choice.
        selection = combo->GetSelection();
        model.setInitialMode(selection);
    }
    AddTool(wxID_ZOOM_IN, _("Zoom in"), loadDataBitmap("icons/22x22/viewmag+.png", wxSize(22, 22)), wxNullBitmap,
            wxITEM_NORMAL, _("Zoom in"), _("Zoom in"), nullptr);
    AddTool(wxID_ZOOM_OUT, wxEmptyString, loadDataBitmap("icons/22x22/viewmag-.png", wxSize(22, 22)), wxNullBitmap,
            wxITEM_NORMAL, _("Zoom out"), _("Zoom out"), nullptr);
    AddTool(wxID_ZOOM_100, wxEmptyString, loadDataBitmap("icons/22x22/viewmag1.png", wxSize(22, 22)), wxNullBitmap,
            wxITEM_NORMAL, _("Zoom to 1:1 pixel mapping (i.e., full resolution)"),
            _("Zoom to 1:1 pixel mapping (i.e., full resolution). Note this is not necessarily 100% zoom."), nullptr);
    AddTool(wxID_ZOOM_FIT, wxEmptyString, loadDataBitmap("icons/22x22/viewmagfit.png", wxSize(22, 22)), wxNullBitmap,
            wxITEM_NORMAL, _("Fit the image to the window size"),
            _("Adjust the zoom so that the image fits into the window"), nullptr);
    // Lays out the items, so it has to follow the last `AddTool` and `AddControl`.
    Realize();

    for (int tool : kTools)
        Bind(wxEVT_TOOL, &ZoomToolBar::onTool, this, tool);
    // Bound only after the box has its first text, so filling it cannot reach `onComboText` and
    // clear the selection.
    if (combo) {
        combo->Bind(wxEVT_COMBOBOX, &ZoomToolBar::onComboSelected, this);
        combo->Bind(wxEVT_TEXT_ENTER, &ZoomToolBar::onComboEnter, this);
        combo->Bind(wxEVT_TEXT, &ZoomToolBar::onComboText, this);
    }
    Bind(wxEVT_LEFT_DOWN, &ZoomToolBar::onLeftDown, this);
    // The second press of a quick pair arrives as a double click instead of a press; without this
    // line, holding the button on that press would not be noticed.
    Bind(wxEVT_LEFT_DCLICK, &ZoomToolBar::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ZoomToolBar::onLeftUp, this);
    Bind(wxEVT_MOTION, &ZoomToolBar::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &ZoomToolBar::onLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ZoomToolBar::onCaptureLost, this);
    Bind(wxEVT_TIMER, &ZoomToolBar::onTimer, this, repeatTimer.GetId());
    // Runs for the toolbar's whole life and gives `onTimer` its clock.
    stopwatch.Start();
    CentreOnParent(wxBOTH);
}

ZoomToolBar::~ZoomToolBar()
{
    repeatTimer.Stop();
}

void ZoomToolBar::connectToDisplayPanel(ImageDisplayPanel* panel)
{
    if (!panel)
        return;
    model.addListener(panel);
    // Image size, crop rectangle and resize, rotation and view (0x02 and 0x20
    // select nothing).
    panel->addUpdateListener(this, 0x3B);
}

void ZoomToolBar::setZoom(double zoom)
{
    model.setZoom(zoom);
}

void ZoomToolBar::setZoomMode(int index)
{
    model.setZoomMode(index);
}

void ZoomToolBar::selectZoomMode(int index)
{
    // The selection is set first, so that the model finds the new item if it asks the host for it
    // while handling the mode.
    setComboSelection(index);
    model.setZoomMode(index);
}

bool ZoomToolBar::Enable(bool enable)
{
    // Tools are switched only on a real change, but the base class is called each time because its
    // result is the return value. `enabled` also keeps `onLeftDown` from starting a hold.
    if (enable != enabled) {
        enabled = enable;
        for (int tool : kTools)
            EnableTool(tool, enable);
        Refresh();
    }
    return wxAuiToolBar::Enable(enable);
}

// ---- The panel's notifications

void ZoomToolBar::imageSizeChanged(ImageDisplayPanel*, int width, int height, double scale)
{
    model.imageSizeChanged(width, height, scale);
}

void ZoomToolBar::cropRectChanged(ImageDisplayPanel*, double, double, double width, double height, bool final)
{
    model.cropRectChanged(width, height, final);
}

void ZoomToolBar::rotationChanged(ImageDisplayPanel* panel, double, int final)
{
    // The angle is not used: what matters is the size of the rotated picture, which is read from
    // the panel's view state. That needs a panel, so a null one is ignored.
    if (panel)
        model.rotationChanged(panel->getViewState().getRotatedWidth(), panel->getViewState().getRotatedHeight(),
                              final != 0);
}

void ZoomToolBar::windowResized(ImageDisplayPanel*, int clientWidth, int clientHeight, int width, int height)
{
    model.windowResized(clientWidth, clientHeight, width, height);
}

void ZoomToolBar::viewChanged(ImageDisplayPanel*, double, double, double imageScale, double zoom, double)
{
    model.viewChanged(imageScale, zoom);
}

void ZoomToolBar::imageScaleChanged(ImageDisplayPanel*, double imageScale)
{
    model.imageScaleChanged(imageScale);
}

// ---- Host

int ZoomToolBar::getComboSelection()
{
    return combo ? selection : -1;
}

void ZoomToolBar::setComboSelection(int index)
{
    // `SetSelection` sends no selection event, so `onComboSelected` does not run and the caller
    // has to tell the model itself.
    if (!combo)
        return;
    selection = index;
    combo->SetSelection(index);
}

void ZoomToolBar::setComboText(const std::string& text)
{
    // `ChangeValue` sends no text event. `SetValue` would, and `onComboText` would then take the
    // label for typing and reset `selection`.
    if (combo)
        combo->ChangeValue(wxString::FromUTF8(text));
}

void ZoomToolBar::replaceComboItem(int index, const std::string& text)
{
    // An index outside the list is ignored. Otherwise the item is removed and put back at the same
    // place, so the later items keep their indexes; `selection` is not touched.
    if (!combo || index < 0 || index >= static_cast<int>(combo->GetCount()))
        return;
    combo->Delete(static_cast<unsigned>(index));
    combo->Insert(wxString::FromUTF8(text), static_cast<unsigned>(index));
}

void ZoomToolBar::startTimer(int milliseconds, bool oneShot)
{
    // Remembers the kind of the last start; stopping the timer does not reset it.
    timerOneShot = oneShot;
    repeatTimer.Start(milliseconds, oneShot ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
}

void ZoomToolBar::stopTimer()
{
    repeatTimer.Stop();
}

bool ZoomToolBar::isTimerOneShot()
{
    return timerOneShot;
}

// wxAuiToolBar captures the mouse itself for a press on one of its tools and
// lets it go on the release (a second capture of the same window is an error
// to the toolkit), so the hold is followed through its capture.
void ZoomToolBar::captureMouse() {}

void ZoomToolBar::releaseMouse() {}

void ZoomToolBar::refresh()
{
    Refresh();
}

// ---- Events

int ZoomToolBar::toolAt(const wxPoint& position)
{
    // The label, the combo box and the gaps between tools all give -1, as they are not in
    // `kTools`.
    wxAuiToolBarItem* item = FindToolByPosition(position.x, position.y);
    if (!item)
        return -1;
    const int id = item->GetId();
    for (int tool : kTools) {
        if (id == tool)
            return id;
    }
    return -1;
}

void ZoomToolBar::onTool(wxCommandEvent& event)
{
    // A click reaches the model here in addition to the press and release reported by `onLeftDown`
    // and `onLeftUp`.
    switch (event.GetId()) {
    case wxID_ZOOM_IN:
        model.zoomInClicked();
        break;
    case wxID_ZOOM_OUT:
        model.zoomOutClicked();
        break;
    case wxID_ZOOM_100:
        model.oneToOneTool();
        break;
    case wxID_ZOOM_FIT:
        model.fitTool();
        break;
    default:
        event.Skip();
    }
}

void ZoomToolBar::onComboSelected(wxCommandEvent& event)
{
    selection = event.GetSelection();
    model.comboSelected(selection);
    event.Skip();
}

void ZoomToolBar::onComboText(wxCommandEvent& event)
{
    // Only the person's typing reaches here: the toolbar's own label changes
    // send no text event.
    selection = -1;
    event.Skip();
}

void ZoomToolBar::onComboEnter(wxCommandEvent& event)
{
    // Cleared even when nothing was typed, so that Enter makes the model go by the text and not by
    // an item picked earlier. The event goes on to other handlers only when the model returns
    // true.
    selection = -1;
    if (model.comboTextEntered(combo->GetValue().ToStdString(wxConvUTF8)))
        event.Skip();
}

void ZoomToolBar::onLeftDown(wxMouseEvent& event)
{
    // A disabled bar starts no hold, but the event is passed on either way because wxAuiToolBar
    // needs it for its own handling of tools.
    if (enabled)
        model.leftDown(toolAt(event.GetPosition()));
    event.Skip();
}

void ZoomToolBar::onLeftUp(wxMouseEvent& event)
{
    // Not tied to `enabled`, so a hold begun before the bar was disabled still ends.
    model.leftUp();
    event.Skip();
}

void ZoomToolBar::onMotion(wxMouseEvent& event)
{
    model.motion(event.LeftIsDown(), toolAt(event.GetPosition()));
    event.Skip();
}

void ZoomToolBar::onLeave(wxMouseEvent& event)
{
    model.leave(event.LeftIsDown());
    event.Skip();
}

void ZoomToolBar::onCaptureLost(wxMouseCaptureLostEvent&)
{
    model.captureLost();
}

void ZoomToolBar::onTimer(wxTimerEvent&)
{
    // Passes the milliseconds since the toolbar was made and not the interval, so late ticks do
    // not distort the elapsed time.
    model.timerFired(static_cast<int>(stopwatch.Time()));
}

} // namespace GUI
