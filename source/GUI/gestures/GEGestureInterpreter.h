#pragma once

#include "GUI/gestures/GEEventHandler.h"

#include <memory>
#include <string>

namespace GUI
{

class GEGesture;

/// What a tool layer brings to use a gesture: it names the gesture it wants
/// and hears its start and end. Stands in the gesture's own handler stack;
/// held by shared pointer.
class GEGestureInterpreter : public GEEventHandler
{
public:
    explicit GEGestureInterpreter(std::string gestureName) : gestureName(std::move(gestureName)) {}
    ~GEGestureInterpreter() override = default;

    /// The gesture started. Setting *suppressOverlay keeps the gesture's
    /// overlay hidden. Returns a `GEEventStatus`.
    virtual int gestureOccurred(const std::shared_ptr<GEGesture>& gesture, bool* suppressOverlay, int time) = 0;
    /// The gesture ended; the default returns `GES_IGNORED`.
    virtual int gestureEnded(const std::shared_ptr<GEGesture>& gesture, int time);
    /// A new gesture whose name equals `getGestureName`, so that later layers
    /// find and share it.
    virtual std::shared_ptr<GEGesture> createGesture() = 0;

    const std::string& getGestureName() const { return gestureName; }

protected:
    std::string gestureName;
};

} // namespace GUI
