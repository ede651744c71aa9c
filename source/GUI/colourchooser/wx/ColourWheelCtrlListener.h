#pragma once

namespace GUI
{

class ColourWheelCtrl;

/// Told by a `ColourWheelCtrl` about every change of its colour; reads the
/// colour from the wheel. `final` is false while a drag goes on. Registered
/// with `ColourWheelCtrl::addListener`, not owned by the wheel; a listener
/// must outlive the wheel or the wheel's reports (the chooser panel owns its
/// wheel as a child window, so it does).
class ColourWheelCtrlListener
{
public:
    virtual ~ColourWheelCtrlListener() = default;
    virtual void colourWheelChanged(ColourWheelCtrl* wheel, bool final) = 0;
};

} // namespace GUI
