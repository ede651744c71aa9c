// Fuzzes the check a layout file's text passes before the toolkit's dock
// manager reads it: any input must end in a verdict, quickly, and an accepted
// text must be one the dock manager reads safely. That is judged here by other
// means than the check's own: a second, literal model of the dock manager's
// reading (its string steps one for one: split at the first "|", replace the
// escapes, split, put the plain characters back, replace again, split the
// fields, trim, read numbers as atoi does), whose result must keep layers and
// rows small, hold only known keys, and leave the picture display shown.
//
// By hand:
//   build-fuzz/fuzz/gui_layout_fuzzer -max_total_time=600 <new-corpus-folder> fuzz/seeds/gui-layout \
//     fuzz/regressions/gui-layout
#include "GUI/common/GUILayoutCheck.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
std::string beforeFirst(const std::string& text, char c)
{
    const std::size_t at = text.find(c);
    return at == std::string::npos ? text : text.substr(0, at);
}

std::string afterFirst(const std::string& text, char c)
{
    const std::size_t at = text.find(c);
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

void replaceAll(std::string* text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

std::string trimmedRight(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

std::string trimmed(std::string text)
{
    text = trimmedRight(std::move(text));
    std::size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    return text.substr(first);
}

/// atoi's reading, without its overflow: leading blanks, a sign, digits.
long long numberOf(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value;
}

[[noreturn]] void disagree()
{
    __builtin_trap();
}

bool isKnownKey(const std::string& key)
{
    for (const char* known : {"name", "caption", "state", "dir", "layer", "row", "pos", "prop", "bestw", "besth",
                              "minw", "minh", "maxw", "maxh", "floatx", "floaty", "floatw", "floath"}) {
        if (key == known)
            return true;
    }
    return false;
}

void checkSmall(long long value)
{
    if (value < 0 || value > GUI::GUILayoutCheck::kMaxLayer)
        disagree();
}

/// Reads the accepted text as the dock manager would and traps on anything
/// the check should have refused.
void readAsTheDockManager(const std::string& layout)
{
    std::string input = layout;
    const std::string version = trimmed(beforeFirst(input, '|'));
    input = afterFirst(input, '|');
    if (version != "layout2")
        disagree();
    replaceAll(&input, "\\|", "\a");
    replaceAll(&input, "\\;", "\b");
    bool displayShown = false;
    for (;;) {
        std::string part = beforeFirst(input, '|');
        input = afterFirst(input, '|');
        part = trimmedRight(part);
        if (part.empty())
            break;
        if (part.substr(0, 9) == "dock_size") {
            std::string piece = afterFirst(beforeFirst(part, '='), '(');
            piece = piece.substr(0, piece.rfind(')'));
            const std::string layer = beforeFirst(afterFirst(piece, ','), ',');
            const std::string row = afterFirst(afterFirst(piece, ','), ',');
            checkSmall(numberOf(layer));
            checkSmall(numberOf(row));
            continue;
        }
        replaceAll(&part, "\a", "|");
        replaceAll(&part, "\b", ";");
        replaceAll(&part, "\\|", "\a");
        replaceAll(&part, "\\;", "\b");
        std::string name;
        long long state = 0;
        for (;;) {
            const std::string field = beforeFirst(part, ';');
            part = afterFirst(part, ';');
            std::string key = beforeFirst(field, '=');
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            key = trimmed(key);
            const std::string value = trimmed(afterFirst(field, '='));
            if (key.empty())
                break;
            // An unknown key stops the program with the toolkit's assertion.
            if (!isKnownKey(key))
                disagree();
            if (key == "name")
                name = value;
            else if (key == "state")
                state = numberOf(value);
            else if (key == "layer" || key == "row")
                checkSmall(numberOf(value));
        }
        replaceAll(&name, "\a", "|");
        replaceAll(&name, "\b", ";");
        const bool hidden = (state & 2) != 0;
        const bool maximised = (state & (1 << 16)) != 0;
        if (name == GUI::GUILayoutCheck::kDisplayPaneName)
            displayShown = !hidden;
        else if (maximised)
            disagree();
    }
    if (!displayShown)
        disagree();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!GUI::GUILayoutCheck::isAcceptable(text)) {
        return 0;
    }
    if (size > GUI::GUILayoutCheck::kMaxBytes)
        disagree();
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            disagree();
    }
    readAsTheDockManager(std::string(text));
    return 0;
}
