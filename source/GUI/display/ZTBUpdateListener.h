#pragma once

#include "foundation/EventListener.h"

namespace GUI
{

class ZoomToolBarModel;

/// Hears every zoom the zoom toolbar chooses. `centre` is true while "Fit to
/// window" is the current choice (the view should centre the image); `final`
/// is 0 while a zoom button is held down and 1 otherwise. The display panel
/// implements it. Registrations unlink themselves when either side is
/// destroyed.
class ZTBUpdateListener : public EventListener<ZoomToolBarModel, ZTBUpdateListener>
{
public:
    virtual void zoomChanged(double zoom, bool centre, int final) = 0;
};

} // namespace GUI
