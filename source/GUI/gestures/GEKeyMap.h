#pragma once

namespace GUI
{

/// The toolkit's modifier state of a key event, as bits of its own.
enum GEToolkitModifier
{
    GETM_SHIFT = 0x1,
    GETM_CTRL = 0x2,
    GETM_ALT = 0x4,
    GETM_META = 0x8
};

/// Which platform's raw key codes a key event carries.
enum GEKeyPlatform
{
    /// Windows virtual-key codes; bit 24 of the raw flags marks a right-hand
    /// (extended) key.
    GEKP_WINDOWS = 0,
    /// GDK key values (the raw key code of wxGTK).
    GEKP_GTK = 1
};

/// Toolkit key codes the map reads (wxWidgets 3.2 numbering; the toolkit
/// adapter checks them against the toolkit's own constants).
enum GEToolkitKey
{
    GETK_BACK = 8,
    GETK_TAB = 9,
    GETK_RETURN = 13,
    GETK_ESCAPE = 27,
    GETK_SPACE = 32,
    GETK_DELETE = 127,
    GETK_START = 300,
    GETK_CLEAR = 305,
    GETK_PAUSE = 310,
    GETK_NUMPAD_DIVIDE = 392,
    GETK_SPECIAL1 = 397,
    GETK_SPECIAL20 = 416
};

/// What one key event becomes in the engine.
struct GEKeyTranslation
{
    enum Kind
    {
        /// Nothing is emitted; the toolkit goes on with the event.
        SKIP,
        /// A character key: `GEKeyboardEventHandler::onKey` with `character`.
        CHARACTER,
        /// A key without text: `GEKeyboardEventHandler::onSpecialKey` with
        /// `keyCode`.
        SPECIAL
    };
    Kind kind = SKIP;
    int character = 0;
    int keyCode = 0;
    /// The modifier bits after the event (0x1/0x2 Shift left/right, 0x4/0x8
    /// Ctrl, 0x10/0x20 Alt, 0x40/0x80 system keys, 0x100/0x200 Alt by its
    /// side-specific code); also when nothing is emitted.
    int modifiers = 0;
};

/// The keyboard adapter's translation of one key event, without the
/// toolkit. First the held modifier bits follow the toolkit's modifier state
/// (Ctrl up clears 0x4 and 0x8; Alt up clears 0x10; neither Alt nor Ctrl
/// clears 0x20; Shift up clears 0x1 and 0x2; the system key up clears 0x40
/// and 0x80). A key with a character goes out as it is. Otherwise the raw
/// key code names modifier keys by side (press sets their bit, release
/// clears it; Alt is emitted on release only), and the toolkit key code
/// gives the engine code of the rest: Backspace 1, Tab 2, Return 3,
/// Escape 4, Space 5, Delete 6, toolkit 300..305 give 7..12, 310..392 give
/// 21..103 (arrows left 25, up 26, right 27, down 28), the twenty special
/// keys 106..125; anything else is skipped.
///
/// On GTK the raw code is the GDK key value: Shift_L/R, Control_L/R,
/// Super_L/R and Meta_L/R map like the Windows left/right keys, Alt_L like
/// the Windows Alt without the extended flag, Alt_R and AltGr
/// (ISO_Level3_Shift) like the Alt with it.
GEKeyTranslation translateKey(GEKeyPlatform platform, int toolkitKeyCode, int unicode, int rawKeyCode, int rawKeyFlags,
                              int toolkitModifiers, int heldModifiers, bool down);

} // namespace GUI
