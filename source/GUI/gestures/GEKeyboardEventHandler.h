#pragma once

#include "GUI/gestures/GEEventHandler.h"
#include "foundation/EnableSharedFromThis.h"

#include <memory>

namespace GUI
{

class GEKeyboard;

/// A handler of the key events of one display window; held by shared pointer
/// and attached to at most one `GEKeyboard` at a time.
///
/// Shared rules: character is the UTF-16 unit of a key that produces text;
/// key code is the engine's code of a key that produces none (see
/// `GEKeyMap`); modifiers are the held modifier bits (0x1/0x2 left/right
/// Shift, 0x4/0x8 Ctrl, 0x10/0x20 Alt, 0x40/0x80 the system keys,
/// 0x100/0x200 Alt reported by its side-specific code); raw key code and raw
/// key flags are the platform's own as the toolkit reports them; down is true
/// for a press. Each returns a `GEEventStatus`; the defaults return
/// `GES_IGNORED`.
class GEKeyboardEventHandler : public GEEventHandler, public virtual EnableSharedFromThis<GEKeyboardEventHandler>
{
public:
    ~GEKeyboardEventHandler() override = default;

    virtual int onKey(int windowId, int character, int modifiers, int rawKeyCode, int rawKeyFlags, bool down, int time);
    virtual int onSpecialKey(int windowId, int keyCode, int modifiers, int rawKeyCode, int rawKeyFlags, bool down,
                             int time);

    /// Detaches from the current emitter when it is still alive, then
    /// remembers the new one weakly. onTop is not used.
    virtual void setEmitter(const std::shared_ptr<GEKeyboard>& emitter, bool onTop);

    std::shared_ptr<GEKeyboard> getEmitter() const { return emitter.lock(); }

private:
    std::weak_ptr<GEKeyboard> emitter;
};

} // namespace GUI
