#pragma once

#include "GUI/gestures/GEEventEmitter.h"
#include "GUI/gestures/GEKeyboardEventHandler.h"
#include "foundation/EnableSharedFromThis.h"

namespace GUI
{

/// The keyboard emitter of one display window. Its toolkit form builds the
/// key dispatchers and calls the stack's dispatch directly. Held by shared
/// pointer.
class GEKeyboard : public GEEventEmitter<GEKeyboardEventHandler>, public virtual EnableSharedFromThis<GEKeyboard>
{
public:
    ~GEKeyboard() override = default;

    /// As `GEMouse::addHandler`.
    void addHandler(const std::shared_ptr<GEKeyboardEventHandler>& handler, bool onTop) override;
    /// As `GEMouse::removeHandler`.
    bool removeHandler(const std::shared_ptr<GEKeyboardEventHandler>& handler) override;
};

} // namespace GUI
