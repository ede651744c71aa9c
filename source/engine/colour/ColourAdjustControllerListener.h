#pragma once

#include "foundation/EventListener.h"

namespace ProcessingEngine
{

class ColourAdjustController;

/// The change events of a `ColourAdjustController`: one per adjustment kind
/// and one per change of the colour-mapping list.
///
/// Common rules: every operation has an empty default body and receives the
/// emitting controller first. The controller calls them on the GUI thread
/// after it has stored the change and written the new transform into its
/// operators, once per setter or list call, also when a value did not
/// change. A listener registers with `EventEmitter::addListener` and leaves
/// every controller by itself when it is destroyed.
class ColourAdjustControllerListener : public EventListener<ColourAdjustController, ColourAdjustControllerListener>
{
public:
    ~ColourAdjustControllerListener() override = default;

    virtual void brightnessChanged(ColourAdjustController* /*controller*/, float /*value*/) {}
    virtual void contrastChanged(ColourAdjustController* /*controller*/, float /*value*/) {}
    virtual void exposureChanged(ColourAdjustController* /*controller*/, float /*value*/) {}
    virtual void saturationChanged(ColourAdjustController* /*controller*/, float /*value*/) {}
    /// The angle in radians.
    virtual void hueChanged(ColourAdjustController* /*controller*/, float /*angle*/) {}
    /// Mode 0: the source and the target temperature in kelvin. Modes 1 to
    /// 3: the shift in mired, and 0.
    virtual void colourTemperatureChanged(ColourAdjustController* /*controller*/, int /*mode*/, float /*first*/,
                                          float /*second*/)
    {}
    /// The index of the new entry.
    virtual void colourMappingAdded(ColourAdjustController* /*controller*/, int /*index*/) {}
    virtual void colourMappingModified(ColourAdjustController* /*controller*/, int /*index*/) {}
    virtual void colourMappingRemoved(ColourAdjustController* /*controller*/, int /*index*/) {}
    /// Every entry of the list is gone.
    virtual void colourMappingsCleared(ColourAdjustController* /*controller*/) {}
};

} // namespace ProcessingEngine
