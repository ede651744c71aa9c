#pragma once

#include "GUI/gestures/GEEventEmitter.h"
#include "GUI/gestures/GEWindowEventHandler.h"
#include "foundation/EnableSharedFromThis.h"

#include <memory>

namespace GUI
{

class GECoordinateConverter;

/// The resize and scroll emitter of one display window. The toolkit form and
/// the display panel (for its own scrolling) build the dispatchers and call
/// the stack's dispatch directly. Held by shared pointer.
class GEWindowEventEmitter : public GEEventEmitter<GEWindowEventHandler>,
                             public virtual EnableSharedFromThis<GEWindowEventEmitter>
{
public:
    explicit GEWindowEventEmitter(std::shared_ptr<GECoordinateConverter> coordinateConverter);
    ~GEWindowEventEmitter() override = default;

    /// As `GEMouse::addHandler`.
    void addHandler(const std::shared_ptr<GEWindowEventHandler>& handler, bool onTop) override;
    /// As `GEMouse::removeHandler`.
    bool removeHandler(const std::shared_ptr<GEWindowEventHandler>& handler) override;

    const std::shared_ptr<GECoordinateConverter>& getCoordinateConverter() const { return coordinateConverter; }

    /// Dispatches a scroll event (the panel reports its own scrolling here).
    int emitScroll(int windowId, int scrollX, int scrollY, int time);
    int emitResize(int windowId, int width, int height, int time);

private:
    std::shared_ptr<GECoordinateConverter> coordinateConverter;
};

} // namespace GUI
