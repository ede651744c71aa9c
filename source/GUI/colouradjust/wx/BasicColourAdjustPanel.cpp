#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"

#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/project/ImageProject.h"

#include <wx/settings.h>
#include <wx/aui/framemanager.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include <algorithm>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace GUI
{

namespace
{

struct RowText
{
    const char* label;
    const char* tooltip;
    const char* startText;
};

const RowText kRowTexts[BCA_ROW_COUNT] = {
    {"Brightness:", "Adjust the brightness", "0.0f"},
    {"Contrast:", "Adjust the contrast", "1.0f"},
    {"Exposure:", "Adjust the exposure", "1.0f"},
    {"Saturation:", "Adjust the saturation", "1.0f"},
    {"Hue:", "Adjust the hue", "0.0f"},
    {"Colour Temperature:", "Adjust the colour temperature", "0.0f"},
};

// The nine scroll events a slider sends; only wxEVT_SCROLL_CHANGED ends an
// edit. Under GTK a drag sends THUMBTRACK while it moves and THUMBRELEASE
// then CHANGED when it ends; keys, the wheel and clicks on the track send
// their own kind followed by CHANGED.
const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

// Characters of text room in a spin field.
constexpr int kSpinTextChars = 8;

// The slider length the panel asks for: at 150 pixels one pixel of
// brightness is about 0.013. Given less room, the sliders shrink first.
constexpr int kBestSliderLength = 150;

// The shortest a slider gets in a narrow panel.
constexpr int kSmallestSliderLength = 40;

// Scroll step of the panel when its rows do not fit.
constexpr int kScrollStep = 10;

} // namespace

BasicColourAdjustPanel::BasicColourAdjustPanel(wxWindow* parent, wxWindowID id, const wxString& name)
    : wxScrolled<wxPanel>(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxSUNKEN_BORDER, name)
{
    // The spin fields are as wide as their buttons plus the text of the
    // widest value ("-180.000"); GTK's buttons sit beside the text, not over
    // it, so the text needs its own room.
    int arrowWidth = 0;
    {
        auto* probe =
            new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
        arrowWidth = probe->GetBestSize().GetWidth();
        probe->Destroy();
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (int index = 0; index < BCA_ROW_COUNT; ++index) {
        const auto row = static_cast<BasicColourAdjustRow>(index);
        const BasicColourAdjustModel::RowRange& range = BasicColourAdjustModel::getRowRange(row);
        const RowText& text = kRowTexts[index];
        const wxString tooltip = wxGetTranslation(text.tooltip);

        sizer->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(text.label), wxDefaultPosition, wxDefaultSize, 0,
                                    "staticText"),
                   0, wxALL, FromDIP(5));
        auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(rowSizer, 0, wxEXPAND | wxRIGHT | wxBOTTOM, FromDIP(5));

        auto* slider =
            new wxSlider(this, wxID_ANY, BasicColourAdjustModel::sliderPosition(row, range.start), range.sliderMin,
                         range.sliderMax, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
        // The slider gives way first when the panel is narrow: the field
        // beside it keeps its text and buttons whole.
        slider->SetMinSize(wxSize(FromDIP(kSmallestSliderLength), -1));
        slider->SetToolTip(tooltip);
        slider->SetHelpText(tooltip);
        rowSizer->Add(slider, 1, wxEXPAND | wxLEFT | wxBOTTOM, FromDIP(5));

        auto* spin = new CustomSpinCtrlDouble(this, text.startText, wxSP_ARROW_KEYS, "spinCtrl", range.valueMin,
                                              range.valueMax, range.start, range.increment);
        spin->SetDigits(3);
        spin->SetToolTip(tooltip);
        spin->SetHelpText(tooltip);
        // Never narrower than the field needs for its text and both of its
        // buttons, or the buttons are cut.
        const int width =
            std::max(arrowWidth + kSpinTextChars * spin->GetCharWidth() + FromDIP(10), spin->GetBestSize().x);
        spin->SetMinSize(wxSize(width, -1));
        spin->SetSize(wxSize(width, -1));
        rowSizer->Add(spin, 0, wxALIGN_CENTER_VERTICAL);

        sliders[index] = slider;
        spinCtrls[index] = spin;
        rowSizers[index] = rowSizer;

        for (const auto& type : kScrollEvents)
            slider->Bind(type, [this, row](wxScrollEvent& event) { onSlider(row, event); });
        spin->Bind(wxEVT_SPINCTRLDOUBLE, [this, row](wxSpinDoubleEvent& event) { onSpin(row, event, true); });
        spin->Bind(wxEVT_SPINCTRLDOUBLE_UPDATING, [this, row](wxSpinDoubleEvent& event) { onSpin(row, event, false); });
        // The wheel reaches the window under the pointer, not its parent.
        slider->Bind(wxEVT_MOUSEWHEEL, [this, slider](wxMouseEvent& event) { onControlWheel(slider, event); });
        for (wxWindow* part : spin->GetChildren())
            part->Bind(wxEVT_MOUSEWHEEL, [this, spin](wxMouseEvent& event) { onControlWheel(spin, event); });
    }
    SetSizer(sizer);
    // Rows that do not fit scroll; the panel's best size stays the rows' own
    // (see DoGetBestSize), so a dock gives the panel all of it when it can.
    // Up and down only: scrolled sideways (GTK brings a focused field into
    // view that way) the rows would lose the start of their labels.
    SetScrollRate(0, FromDIP(kScrollStep));
#ifdef __WXGTK__
    // GTK's overlay scroll bars show only while the pointer moves over the
    // panel, so nothing would tell that rows lie below its edge; a classic
    // bar is there whenever they do (the rows keep room for it). The toolkit
    // has no call for it.
    if (GTK_IS_SCROLLED_WINDOW(GetHandle()))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(GetHandle()), FALSE);
#endif
    FitInside();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        noteSliderMargin();
        arrangeRows();
    });
    model.setView(this);
    if (parent)
        CentreOnParent(wxBOTH);
}

BasicColourAdjustPanel::~BasicColourAdjustPanel()
{
    model.setView(nullptr);
    if (auto attached = project.lock())
        attached->removeListener(this);
}

void BasicColourAdjustPanel::arrangeRows()
{
    if (!rowSizers[0])
        return;
    // Decided on the width without a scroll bar's, so that the bar coming
    // and going with the rows' height never flips the arrangement back.
    const int width = GetSize().x - GetWindowBorderSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const bool stack = width < besideRoom();
    if (stack == stacked)
        return;
    stacked = stack;
    for (int index = 0; index < BCA_ROW_COUNT; ++index) {
        wxBoxSizer* row = rowSizers[index];
        row->SetOrientation(stack ? wxVERTICAL : wxHORIZONTAL);
        if (wxSizerItem* slider = row->GetItem(sliders[index])) {
            slider->SetProportion(stack ? 0 : 1);
            slider->SetFlag(wxEXPAND | wxLEFT | wxBOTTOM);
        }
        if (wxSizerItem* spin = row->GetItem(spinCtrls[index])) {
            spin->SetFlag(stack ? wxALIGN_RIGHT | wxLEFT : wxALIGN_CENTER_VERTICAL);
            spin->SetBorder(stack ? FromDIP(5) : 0);
        }
    }
    Layout();
    FitInside();
}

wxSize BasicColourAdjustPanel::DoGetBestSize() const
{
    // The rows with each field beside a slider of the best length, however
    // they are arranged now.
    wxSize best = wxPanel::DoGetBestSize();
    if (!sliders[0] || !spinCtrls[0])
        return best;
    // With room for a scroll bar, which `arrangeRows` keeps in reserve.
    best.x =
        std::max(best.x, besideRoom() + GetWindowBorderSize().x +
                             wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, const_cast<BasicColourAdjustPanel*>(this)));
    return best;
}

int BasicColourAdjustPanel::besideRoom() const
{
    // A slider of the best length, the widest field and the row's borders.
    int field = 0;
    for (const CustomSpinCtrlDouble* spin : spinCtrls)
        if (spin)
            field = std::max(field, spin->GetMinSize().x);
    return FromDIP(kBestSliderLength) + sliderMargin + field + FromDIP(5) * 2;
}

void BasicColourAdjustPanel::noteSliderMargin()
{
#ifdef __WXGTK__
    wxSlider* slider = sliders[0];
    if (!slider || !slider->IsShownOnScreen() || slider->GetSize().x <= 0)
        return;
    // The trough is known only once GTK has laid the slider out; the
    // toolkit has no call for it.
    GdkRectangle trough{0, 0, 0, 0};
    gtk_range_get_range_rect(GTK_RANGE(slider->GetHandle()), &trough);
    const int margin = slider->GetSize().x - trough.width;
    if (trough.width <= 0 || margin <= sliderMargin)
        return;
    sliderMargin = margin;
    InvalidateBestSize();
    // The dock keeps the best size the pane was added with.
    if (wxAuiManager* manager = wxAuiManager::GetManager(this)) {
        wxAuiPaneInfo& pane = manager->GetPane(this);
        if (pane.IsOk())
            pane.BestSize(GetBestSize());
    }
    // The frame fits its side column to the panes' best sizes when it is
    // resized: once more now.
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->PostSizeEvent();
#endif
}

wxSize BasicColourAdjustPanel::GetMinSize() const
{
    wxSize min = wxScrolled<wxPanel>::GetMinSize();
    if (min.y == wxDefaultCoord && sliders[0] && spinCtrls[0]) {
        // The first row: its label, its slider or field, and their borders.
        const int label = GetCharHeight();
        const int control = std::max(sliders[0]->GetBestSize().y, spinCtrls[0]->GetBestSize().y);
        min.y = label + control + FromDIP(5) * 4;
    }
    return min;
}

void BasicColourAdjustPanel::onControlWheel(wxWindow* control, wxMouseEvent& event)
{
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus && (focus == control || control->IsDescendant(const_cast<wxWindow*>(focus)))) {
        event.Skip();
        return;
    }
    // Not skipped: the control under the pointer does not move.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    wheelRotation += event.GetWheelRotation();
    const int notches = wheelRotation / delta;
    wheelRotation -= notches * delta;
    if (notches == 0)
        return;
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    Scroll(x, std::max(0, y - notches * std::max(1, event.GetLinesPerAction())));
}

void BasicColourAdjustPanel::attachToProject(const std::shared_ptr<ImageProject>& newProject)
{
    if (auto attached = project.lock())
        attached->removeListener(this);
    project = newProject;
    if (newProject)
        newProject->addListener(this);
}

void BasicColourAdjustPanel::imageOpened(ImageProject*)
{
    // An edit that reached the panel while the picture was being opened (a
    // slider event still queued) was made on no picture: it must not become
    // the new picture's first history entry.
    model.dropPendingUndo();
    model.resetAdjustments();
}

void BasicColourAdjustPanel::imageClosed(ImageProject*)
{
    model.dropPendingUndo();
}

void BasicColourAdjustPanel::showValue(BasicColourAdjustRow row, int sliderPosition, float value)
{
    // Neither call sends an event back to the panel.
    sliders[row]->SetValue(sliderPosition);
    spinCtrls[row]->SetValue(static_cast<double>(value));
}

void BasicColourAdjustPanel::onSlider(BasicColourAdjustRow row, wxScrollEvent& event)
{
    const float value = static_cast<float>(sliders[row]->GetValue()) / 1000.0f;
    const bool final = event.GetEventType() == wxEVT_SCROLL_CHANGED;
    model.setValue(row, true, value, final);
}

void BasicColourAdjustPanel::onSpin(BasicColourAdjustRow row, wxCommandEvent&, bool final)
{
    model.setValue(row, true, static_cast<float>(spinCtrls[row]->GetValue()), final);
}

} // namespace GUI
