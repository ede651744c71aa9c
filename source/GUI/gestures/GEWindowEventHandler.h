#pragma once

#include "GUI/gestures/GEEventHandler.h"
#include "foundation/EnableSharedFromThis.h"

#include <memory>

namespace GUI
{

class GECoordinateConverter;
class GEWindowEventEmitter;

/// A handler of the resize and scroll events of one display window; held by
/// shared pointer and attached to at most one `GEWindowEventEmitter`.
/// Each operation returns a `GEEventStatus`; the defaults return
/// `GES_IGNORED`.
class GEWindowEventHandler : public GEEventHandler, public virtual EnableSharedFromThis<GEWindowEventHandler>
{
public:
    ~GEWindowEventHandler() override = default;

    /// The new window size in pixels.
    virtual int onResize(int windowId, int width, int height, int time);
    /// The view's current scroll position on both axes.
    virtual int onScroll(int windowId, int scrollX, int scrollY, int time);

    /// As `GEMouseEventHandler::setEmitter`.
    void setEmitter(const std::shared_ptr<GEWindowEventEmitter>& emitter);

    std::shared_ptr<GEWindowEventEmitter> getEmitter() const { return emitter.lock(); }
    const std::shared_ptr<GECoordinateConverter>& getCoordinateConverter() const { return coordinateConverter; }

protected:
    std::shared_ptr<GECoordinateConverter> coordinateConverter;

private:
    std::weak_ptr<GEWindowEventEmitter> emitter;
};

} // namespace GUI
