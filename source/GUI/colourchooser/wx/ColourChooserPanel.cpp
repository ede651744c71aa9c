#include "GUI/colourchooser/wx/ColourChooserPanel.h"

#include "GUI/colourchooser/wx/ColourChooserPanelListener.h"
#include "GUI/colourchooser/wx/ColourWheelCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "foundation/RGBColourSpace.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

namespace GUI
{

namespace
{

const ProcessingEngine::RGBColourSpace& spaceOrDefault(const std::shared_ptr<ProcessingEngine::RGBColourSpace>& space)
{
    if (space)
        return *space;
    return *ProcessingEngine::RGBColourSpace::getColourSpace(nullptr);
}

/// The slider position of a component. Components are floats that come
/// back from XYZ a few units of the last place off (position 57 gives 0.57,
/// which is 0.569999993 as a float), and truncating that would move the
/// slider a step below where the user left it. The nudge of a thousandth of a step stays far below
/// what a slider step means.
int sliderPosition(float component)
{
    return static_cast<int>(std::trunc(component * 100.0 + 1e-3));
}

} // namespace

ColourChooserPanel::ColourChooserPanel(wxWindow* parent, const wxString& name)
{
    if (Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)) {
        buildControls();
        Centre(wxBOTH);
    }
    setColourRGB(1.0f, 0.0f, 0.0f, true);
}

ColourChooserPanel::~ColourChooserPanel()
{
    listeners.clear();
}

void ColourChooserPanel::buildControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wheel = new ColourWheelCtrl(this, nullptr, wxDefaultPosition, wxDefaultSize, 0, "GLCanvas", nullptr);
    wheel->addListener(this);
    sizer->Add(wheel, 1, wxEXPAND | wxALL, 5);

    // Only to measure how wide the spin field's arrows are.
    auto* measure = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS,
                                     "wxSpinButton");
    const int arrowsWidth = measure->GetSize().x;
    measure->Destroy();

    const wxString labels[3] = {_("R:"), _("G:"), _("B:")};
    const wxString helps[3] = {_("Adjust the amount of red in the colour"),
                               _("Adjust the amount of green in the colour"),
                               _("Adjust the amount of blue in the colour")};
    wxSizer* rows[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        rows[i] = row;
        row->Add(new wxStaticText(this, wxID_ANY, labels[i], wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
                 wxALL, 5);
        sliders[i] = new wxSlider(this, wxID_ANY, 100, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL,
                                  wxDefaultValidator, "slider");
        sliders[i]->SetHelpText(helps[i]);
        sliders[i]->SetToolTip(helps[i]);
        row->Add(sliders[i], 1, wxEXPAND | wxLEFT | wxBOTTOM, 5);
        spinFields[i] = new CustomSpinCtrlDouble(this, "1.0", wxSP_ARROW_KEYS, "CustomSpinCtrlDouble", 0.0, 1.0, 1.0,
                                                 static_cast<double>(0.002f));
        spinFields[i]->SetDigits(3);
        // Room for the arrows and five characters; GTK's entry padding and
        // its wide +/- arrows need more than that, and a value cut off is
        // no use, so never less than the field asks for itself.
        const int width =
            std::max(arrowsWidth + 5 * spinFields[i]->GetCharWidth() + 10, spinFields[i]->GetBestSize().x);
        spinFields[i]->SetMinSize(wxSize(width, -1));
        spinFields[i]->SetSize(wxSize(width, -1));
        row->Add(spinFields[i], 0, wxALIGN_CENTER_VERTICAL, 0);
        sizer->Add(row, 0, wxEXPAND | wxRIGHT | wxBOTTOM, 5);

        for (const auto& type :
             {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
              wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
            sliders[i]->Bind(type, [this, i](wxScrollEvent& event) {
                editComponent(i, sliders[i]->GetValue() / 100.0f, event.GetEventType() == wxEVT_SCROLL_CHANGED);
            });
        }
        for (const auto& type : {wxEVT_SPINCTRLDOUBLE, wxEVT_SPINCTRLDOUBLE_UPDATING}) {
            spinFields[i]->Bind(type, [this, i](wxSpinDoubleEvent& event) {
                editComponent(i, static_cast<float>(spinFields[i]->GetValue()),
                              event.GetEventType() == wxEVT_SPINCTRLDOUBLE);
            });
        }
    }
    SetSizer(sizer);

    // The wheel gets at least a square as wide as the rows.
    int width = std::max(wheel->GetMinSize().x, 0);
    int height = 0;
    for (wxSizer* row : rows) {
        const wxSize rowMin = row->GetMinSize();
        width = std::max(width, rowMin.x);
        height += rowMin.y;
    }
    height += std::max(wheel->GetMinSize().y, width);
    SetMinSize(wxSize(width, height));
}

void ColourChooserPanel::addListener(ColourChooserPanelListener* listener)
{
    listeners.push_back(listener);
}

void ColourChooserPanel::setColourRGB(float red, float green, float blue, bool final,
                                      std::shared_ptr<ProcessingEngine::RGBColourSpace> space)
{
    const Eigen::Vector3f xyz = spaceOrDefault(space).rgbToXYZ(Eigen::Vector3f(red, green, blue));
    setColourXYZ(xyz.x(), xyz.y(), xyz.z(), final);
}

void ColourChooserPanel::setColourXYZ(float x, float y, float z, bool final)
{
    if (x == colour.x() && y == colour.y() && z == colour.z())
        return;
    colour = Eigen::Vector3f(x, y, z);
    updateGUI();
    // A listener may register another while being told; index, not iterators.
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->colourChooserChanged(this, final);
}

Eigen::Vector3f ColourChooserPanel::getColourRGB(std::shared_ptr<ProcessingEngine::RGBColourSpace> space) const
{
    return spaceOrDefault(space).xyzToRGB(colour);
}

void ColourChooserPanel::colourWheelChanged(ColourWheelCtrl* changed, bool final)
{
    // The wheel echoing the colour this panel just gave it is no gesture.
    if (updatingWheel)
        return;
    const Eigen::Vector3f xyz = changed->getColourXYZ();
    if (xyz == colour) {
        // A drag whose last step changed nothing still ends with its final report.
        if (final)
            reportFinal();
        return;
    }
    setColourXYZ(xyz.x(), xyz.y(), xyz.z(), final);
}

void ColourChooserPanel::reportFinal()
{
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->colourChooserChanged(this, true);
}

void ColourChooserPanel::editComponent(int component, float x, bool final)
{
    Eigen::Vector3f rgb = getColourRGB();
    // The components come back from XYZ a few units of the last float place
    // off, so setting them again would store a slightly different colour:
    // an event that leaves its component where it is (the scroll-changed
    // event at the end of a drag, the key-up after a held arrow) would
    // report a change and let the colour creep. Far below a slider or spin
    // step, such an event changes nothing.
    //
    // The end of a gesture (scroll-changed after a drag or a key step, the
    // spin field's final event after a held arrow or an edit) is reported
    // even when its own step changed nothing: listeners commit the gesture's
    // undo entry on the final report.
    if (std::fabs(x - rgb[component]) <= 1e-6f) {
        if (final)
            reportFinal();
        return;
    }
    rgb[component] = x;
    setColourRGB(rgb.x(), rgb.y(), rgb.z(), final);
}

void ColourChooserPanel::updateGUI()
{
    // Without controls (the panel could not be made) there is nothing to show.
    if (!wheel)
        return;
    // The wheel reports this colour back; that is an echo, not an edit.
    updatingWheel = true;
    wheel->setColourXYZ(colour.x(), colour.y(), colour.z());
    updatingWheel = false;
    const Eigen::Vector3f rgb = getColourRGB();
    for (int i = 0; i < 3; ++i) {
        sliders[i]->SetValue(sliderPosition(rgb[i]));
        // A field that already shows the component (to its three decimals)
        // keeps its text: it may be the one being typed into, and rewriting
        // it would move the caret under the user's fingers.
        if (std::fabs(spinFields[i]->GetValue() - rgb[i]) >= 0.0005)
            spinFields[i]->SetValue(static_cast<double>(rgb[i]));
    }
}

} // namespace GUI
