/*
 * Turns one toolkit key event into an engine character, an engine special key or nothing, and
 * works out the modifier bits that hold after it. Held bits the toolkit no longer reports are
 * dropped first, and a key with text is then finished. Otherwise a platform lookup tries the raw
 * code, and toolkitKeyToEngine serves the remaining keys and Alt presses. No state is kept between
 * calls, so a caller that tracks held keys has to pass the returned modifiers in with the next
 * event.
 */
#include "GUI/gestures/GEKeyMap.h"

namespace GUI
{

namespace
{

constexpr int kExtendedKeyFlag = 1 << 24;

/// A modifier key named by its raw code.
struct ModifierKey
{
    int keyCode;
    int bit;
    // When true, a press sets the bit but doesn't emit keyCode.
    bool releaseOnly;
};

// Only the generic codes 16, 17 and 18 need the extended flag to tell the side: raw 17 with it
// gives key 18 and bit 0x8, the same as raw 163. On false, *key is left untouched.
bool windowsModifier(int raw, int flags, ModifierKey* key)
{
    const bool extended = (flags & kExtendedKeyFlag) != 0;
    switch (raw) {
    case 16: // Shift
        *key = extended ? ModifierKey{14, 0x2, false} : ModifierKey{13, 0x1, false};
        return true;
    case 160:
        *key = {13, 0x1, false};
        return true;
    case 161:
        *key = {14, 0x2, false};
        return true;
    case 17: // Ctrl
        *key = extended ? ModifierKey{18, 0x8, false} : ModifierKey{17, 0x4, false};
        return true;
    case 162:
        *key = {17, 0x4, false};
        return true;
    case 163:
        *key = {18, 0x8, false};
        return true;
    case 91:
        *key = {104, 0x40, false};
        return true;
    case 92:
        *key = {105, 0x80, false};
        return true;
    case 18: // Alt
        *key = extended ? ModifierKey{16, 0x20, true} : ModifierKey{15, 0x10, true};
        return true;
    // Bits 0x100 and 0x200 are outside the masks translateKey clears from the toolkit state, so
    // only the release of the same key clears them.
    case 164:
        *key = {19, 0x100, true};
        return true;
    case 165:
        *key = {20, 0x200, true};
        return true;
    default:
        return false;
    }
}

// GDK key values of the modifier keys.
constexpr int kGdkShiftL = 0xffe1;
constexpr int kGdkShiftR = 0xffe2;
constexpr int kGdkControlL = 0xffe3;
constexpr int kGdkControlR = 0xffe4;
constexpr int kGdkMetaL = 0xffe7;
constexpr int kGdkMetaR = 0xffe8;
constexpr int kGdkAltL = 0xffe9;
constexpr int kGdkAltR = 0xffea;
constexpr int kGdkSuperL = 0xffeb;
constexpr int kGdkSuperR = 0xffec;
constexpr int kGdkIsoLevel3Shift = 0xfe03;

// Needs no flags, since a GDK value already names the side.
bool gtkModifier(int raw, ModifierKey* key)
{
    switch (raw) {
    case kGdkShiftL:
        *key = {13, 0x1, false};
        return true;
    case kGdkShiftR:
        *key = {14, 0x2, false};
        return true;
    case kGdkControlL:
        *key = {17, 0x4, false};
        return true;
    case kGdkControlR:
        *key = {18, 0x8, false};
        return true;
    // Super and Meta share one code and one bit, so releasing either clears it for both.
    case kGdkSuperL:
    case kGdkMetaL:
        *key = {104, 0x40, false};
        return true;
    case kGdkSuperR:
    case kGdkMetaR:
        *key = {105, 0x80, false};
        return true;
    case kGdkAltL:
        *key = {15, 0x10, true};
        return true;
    case kGdkAltR:
    case kGdkIsoLevel3Shift:
        *key = {16, 0x20, true};
        return true;
    default:
        return false;
    }
}

int toolkitKeyToEngine(int code)
{
    switch (code) {
    case GETK_BACK:
        return 1;
    case GETK_TAB:
        return 2;
    case GETK_RETURN:
        return 3;
    case GETK_ESCAPE:
        return 4;
    case GETK_SPACE:
        return 5;
    case GETK_DELETE:
        return 6;
    default:
        break;
    }
    if (code >= GETK_START && code <= GETK_CLEAR)
        return code - GETK_START + 7;
    // For example 314 - 289 = 25. The gaps 306..309 and 393..396 match no range and end as 0,
    // which translateKey reads as no engine key.
    if (code >= GETK_PAUSE && code <= GETK_NUMPAD_DIVIDE)
        return code - 289;
    if (code >= GETK_SPECIAL1 && code <= GETK_SPECIAL20)
        return code - GETK_SPECIAL1 + 106;
    return 0;
}

} // namespace

GEKeyTranslation translateKey(GEKeyPlatform platform, int toolkitKeyCode, int unicode, int rawKeyCode, int rawKeyFlags,
                              int toolkitModifiers, int heldModifiers, bool down)
{
    int modifiers = heldModifiers;
    const bool ctrl = (toolkitModifiers & GETM_CTRL) != 0;
    const bool alt = (toolkitModifiers & GETM_ALT) != 0;
    // The toolkit state doesn't tell left from right, so it only clears bits and never sets them.
    // Held 0x5 with only GETM_SHIFT reported becomes 0x1.
    if (!ctrl)
        modifiers &= ~(0x4 | 0x8);
    if (!alt)
        modifiers &= ~0x10;
    // Unlike 0x10, this bit survives while Ctrl alone is reported.
    if (!alt && !ctrl)
        modifiers &= ~0x20;
    if ((toolkitModifiers & GETM_SHIFT) == 0)
        modifiers &= ~(0x1 | 0x2);
    if ((toolkitModifiers & GETM_META) == 0)
        modifiers &= ~(0x40 | 0x80);

    GEKeyTranslation result;
    if (unicode != 0) {
        result.kind = GEKeyTranslation::CHARACTER;
        result.character = unicode;
        result.modifiers = modifiers;
        return result;
    }

    ModifierKey key{};
    const bool isModifier =
        platform == GEKP_GTK ? gtkModifier(rawKeyCode, &key) : windowsModifier(rawKeyCode, rawKeyFlags, &key);
    int engineCode = 0;
    // Runs after the clearing above, so a press counts even if the toolkit doesn't report that
    // modifier yet.
    if (isModifier) {
        if (down)
            modifiers |= key.bit;
        else
            modifiers &= ~key.bit;
        // An Alt press only sets its bit: the toolkit's own Alt code maps to
        // nothing, so it is not emitted.
        engineCode = (key.releaseOnly && down) ? toolkitKeyToEngine(toolkitKeyCode) : key.keyCode;
    } else {
        engineCode = toolkitKeyToEngine(toolkitKeyCode);
    }
    // Stored before the code is tested, so a skipped Alt press still hands back its bit: raw 18
    // pressed gives SKIP with 0x10 set, and its release gives SPECIAL 15 with 0x10 cleared.
    result.modifiers = modifiers;
    if (engineCode != 0) {
        result.kind = GEKeyTranslation::SPECIAL;
        result.keyCode = engineCode;
    }
    return result;
}

} // namespace GUI
