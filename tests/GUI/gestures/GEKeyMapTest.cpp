/*
 * Checks translateKey against a table of key events. Each row gives the platform, the key's
 * toolkit and raw codes, its text, the modifier state and the modifier bits held before, and
 * expects a kind of output, a code and the bits held afterwards. The held bits go in as an
 * argument and come back in the result, so a row does not depend on the rows before it.
 */
#include "GUI/gestures/GEKeyMap.h"

#include <gtest/gtest.h>

using namespace GUI;

namespace
{

// Bit 24 of rawFlags marks the right-hand key where Windows uses one code for both sides: raw code
// 16 gives engine key 13 without the bit and 14 with it.
constexpr int kExtended = 1 << 24;

struct KeyRow
{
    const char* name;
    GEKeyPlatform platform;
    // May be 0 when the raw code alone identifies the key, as in the AltGr row.
    int toolkitCode;
    // A nonzero value wins over the key code: toolkit code 'A' with text 'a' comes out as the
    // character 'a'.
    int unicode;
    // Read according to the platform: left Shift is 16 on Windows and 0xffe1 on GTK, and both
    // become engine key 13.
    int raw;
    int rawFlags;
    // Held bits that this state does not support are dropped before the key itself is applied.
    // That is why 0xC becomes 0 without Ctrl, while a Shift press with state 0 still ends with
    // 0x1.
    int toolkitModifiers;
    // In these rows 0x1 and 0x2 are left and right Shift, 0xC covers both Ctrl keys, 0x10 and 0x20
    // are left and right Alt, and 0x40 is the left system key.
    int heldBefore;
    bool down;
    GEKeyTranslation::Kind kind;
    int code; // character or engine key code
    int heldAfter;
};

// Pairs of rows pin both ends of a run of codes: 397 to 416 maps to 106 to 125, a distance of 19
// on each side. Toolkit code 306 needs a raw code to tell which Shift it is, so with raw code 0 it
// is skipped. Alt is reported on release only; its press just sets the held bit.
const KeyRow kRows[] = {
    // Character keys go out as they are, whatever their key code.
    {"Letter", GEKP_WINDOWS, 'A', 'a', 65, 0, 0, 0, true, GEKeyTranslation::CHARACTER, 'a', 0},
    {"Space with text", GEKP_GTK, 32, 32, 32, 0, 0, 0, true, GEKeyTranslation::CHARACTER, 32, 0},
    // The toolkit key code table.
    {"Backspace", GEKP_WINDOWS, 8, 0, 8, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 1, 0},
    {"Escape", GEKP_WINDOWS, 27, 0, 27, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 4, 0},
    {"Delete", GEKP_GTK, 127, 0, 0xffff, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 6, 0},
    {"Toolkit start", GEKP_WINDOWS, 300, 0, 0, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 7, 0},
    {"Toolkit clear", GEKP_WINDOWS, 305, 0, 0, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 12, 0},
    {"Pause", GEKP_WINDOWS, 310, 0, 19, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 21, 0},
    {"Arrow left", GEKP_GTK, 314, 0, 0xff51, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 25, 0},
    {"Arrow down", GEKP_GTK, 317, 0, 0xff54, 0, 0, 0, false, GEKeyTranslation::SPECIAL, 28, 0},
    {"F1", GEKP_WINDOWS, 340, 0, 112, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 51, 0},
    {"Numeric pad divide", GEKP_WINDOWS, 392, 0, 111, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 103, 0},
    {"First special key", GEKP_GTK, 397, 0, 0, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 106, 0},
    {"Last special key", GEKP_GTK, 416, 0, 0, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 125, 0},
    {"Toolkit Shift code alone", GEKP_WINDOWS, 306, 0, 0, 0, 0, 0, true, GEKeyTranslation::SKIP, 0, 0},
    {"Windows menu key", GEKP_WINDOWS, 395, 0, 93, 0, 0, 0, true, GEKeyTranslation::SKIP, 0, 0},
    // Modifier keys named by their Windows virtual-key codes.
    {"Shift press", GEKP_WINDOWS, 306, 0, 16, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 13, 0x1},
    {"Shift release", GEKP_WINDOWS, 306, 0, 16, 0, GETM_SHIFT, 0x1, false, GEKeyTranslation::SPECIAL, 13, 0},
    {"Right Shift by flag", GEKP_WINDOWS, 306, 0, 16, kExtended, 0, 0, true, GEKeyTranslation::SPECIAL, 14, 0x2},
    {"Right Ctrl by code", GEKP_WINDOWS, 308, 0, 163, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 18, 0x8},
    {"Left system key", GEKP_WINDOWS, 393, 0, 91, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 104, 0x40},
    {"Alt press emits nothing", GEKP_WINDOWS, 307, 0, 18, 0, 0, 0, true, GEKeyTranslation::SKIP, 0, 0x10},
    {"Alt release", GEKP_WINDOWS, 307, 0, 18, 0, GETM_ALT, 0x10, false, GEKeyTranslation::SPECIAL, 15, 0},
    {"Right Alt release", GEKP_WINDOWS, 307, 0, 18, kExtended, GETM_ALT, 0x20, false, GEKeyTranslation::SPECIAL, 16, 0},
    {"Side-specific left Alt release", GEKP_WINDOWS, 307, 0, 164, 0, 0, 0x100, false, GEKeyTranslation::SPECIAL, 19, 0},
    // The same keys by their GDK key values.
    {"GTK Shift_L press", GEKP_GTK, 306, 0, 0xffe1, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 13, 0x1},
    {"GTK Shift_R release", GEKP_GTK, 306, 0, 0xffe2, 0, GETM_SHIFT, 0x2, false, GEKeyTranslation::SPECIAL, 14, 0},
    {"GTK Control_R press", GEKP_GTK, 308, 0, 0xffe4, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 18, 0x8},
    {"GTK Super_L press", GEKP_GTK, 393, 0, 0xffeb, 0, 0, 0, true, GEKeyTranslation::SPECIAL, 104, 0x40},
    {"GTK Alt_L press", GEKP_GTK, 307, 0, 0xffe9, 0, 0, 0, true, GEKeyTranslation::SKIP, 0, 0x10},
    {"GTK Alt_L release", GEKP_GTK, 307, 0, 0xffe9, 0, GETM_ALT, 0x10, false, GEKeyTranslation::SPECIAL, 15, 0},
    {"GTK AltGr release", GEKP_GTK, 0, 0, 0xfe03, 0, GETM_ALT, 0x20, false, GEKeyTranslation::SPECIAL, 16, 0},
    // Held bits follow the toolkit's modifier state first.
    {"Ctrl up clears both Ctrl bits", GEKP_WINDOWS, 314, 0, 37, 0, 0, 0xC, true, GEKeyTranslation::SPECIAL, 25, 0},
    {"Shift still down keeps its bit", GEKP_GTK, 314, 0, 0xff51, 0, GETM_SHIFT, 0x1, true, GEKeyTranslation::SPECIAL,
     25, 0x1},
    {"Right Alt bit stays while Ctrl is down", GEKP_WINDOWS, 314, 0, 37, 0, GETM_CTRL, 0x24, true,
     GEKeyTranslation::SPECIAL, 25, 0x24},
    {"Side-specific Alt bits survive", GEKP_WINDOWS, 314, 0, 37, 0, 0, 0x300, true, GEKeyTranslation::SPECIAL, 25,
     0x300},
};

} // namespace

TEST(GEKeyMap, TranslateKey_FollowsTheKeyTables)
{
    for (const KeyRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const GEKeyTranslation result = translateKey(row.platform, row.toolkitCode, row.unicode, row.raw, row.rawFlags,
                                                     row.toolkitModifiers, row.heldBefore, row.down);
        EXPECT_EQ(result.kind, row.kind);
        // Only the member that belongs to the kind is compared; for SKIP rows the code column is a
        // mere filler.
        if (row.kind == GEKeyTranslation::CHARACTER) {
            EXPECT_EQ(result.character, row.code);
        }
        if (row.kind == GEKeyTranslation::SPECIAL) {
            EXPECT_EQ(result.keyCode, row.code);
        }
        // Compared for skipped keys too, since the held bit is the only trace an Alt press leaves.
        EXPECT_EQ(result.modifiers, row.heldAfter);
    }
}
