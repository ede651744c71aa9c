#include "GUI/common/GUILayoutCheck.h"

#include <array>
#include <string>
#include <vector>

namespace GUI
{

namespace
{

// The dock manager reads a layout in two rounds of unescaping, and the check
// follows it step by step so that it judges the very fields the dock manager
// will see:
//
// 1. Over everything after the version, "\|" and then "\;" are replaced by
//    two stand-in characters, and the text is split into records at "|".
// 2. A pane record gets its stand-ins back as plain "|" and ";"; then, as a
//    record of its own, "\|" and "\;" are replaced again and it is split into
//    fields at ";". Only the stand-ins of this second round end up as "|" and
//    ";" inside a name or caption.
//
// So "\;" inside a pane record ends a field (the first round takes the
// backslash away), "\\;" is a ";" inside a field, and a backslash before
// anything else is itself. The stand-ins are control characters, which no
// accepted text holds.
constexpr char kBar = '\a';
constexpr char kSemicolon = '\b';

/// Every `from` replaced by `to`, left to right, as the toolkit's string does.
std::string replaced(std::string_view text, std::string_view from, char to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        result.append(text.substr(start, at - start));
        result += to;
        start = at + from.size();
    }
    result.append(text.substr(start));
    return result;
}

std::string escapesReplaced(std::string_view text)
{
    return replaced(replaced(text, "\\|", kBar), "\\;", kSemicolon);
}

/// The stand-ins turned back into the characters they stand for.
std::string standInsRestored(std::string text)
{
    for (char& c : text) {
        if (c == kBar)
            c = '|';
        else if (c == kSemicolon)
            c = ';';
    }
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

/// Without the blanks at either end, as the dock manager reads a value.
std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// A plain decimal integer (optional minus, at most ten digits) within
/// [low, high].
bool isIntegerWithin(std::string_view text, long long low, long long high, long long* read = nullptr)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    if (i == text.size() || text.size() - i > 10)
        return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    if (read)
        *read = value;
    return value >= low && value <= high;
}

struct FieldRule
{
    const char* key;
    bool text;
    long long low;
    long long high;
};

constexpr long long kMaxState = 4294967295LL; // a set of 32 flags
// Flags of a pane's state as the dock manager stores them.
constexpr long long kStateHidden = 1LL << 1;
constexpr long long kStateMaximized = 1LL << 16;

enum FieldIndex : std::size_t
{
    kName = 0,
    kState = 2,
};

const std::array<FieldRule, 18> kFields = {{
    {"name", true, 0, 0},
    {"caption", true, 0, 0},
    {"state", false, 0, kMaxState},
    {"dir", false, 0, 5},
    {"layer", false, 0, GUILayoutCheck::kMaxLayer},
    {"row", false, 0, GUILayoutCheck::kMaxLayer},
    {"pos", false, 0, GUILayoutCheck::kMaxExtent},
    {"prop", false, 0, GUILayoutCheck::kMaxProportion},
    {"bestw", false, -1, GUILayoutCheck::kMaxExtent},
    {"besth", false, -1, GUILayoutCheck::kMaxExtent},
    {"minw", false, -1, GUILayoutCheck::kMaxExtent},
    {"minh", false, -1, GUILayoutCheck::kMaxExtent},
    {"maxw", false, -1, GUILayoutCheck::kMaxExtent},
    {"maxh", false, -1, GUILayoutCheck::kMaxExtent},
    {"floatx", false, -GUILayoutCheck::kMaxExtent, GUILayoutCheck::kMaxExtent},
    {"floaty", false, -GUILayoutCheck::kMaxExtent, GUILayoutCheck::kMaxExtent},
    {"floatw", false, -1, GUILayoutCheck::kMaxExtent},
    {"floath", false, -1, GUILayoutCheck::kMaxExtent},
}};

/// A pane as the dock manager will read it.
struct Pane
{
    std::string name;
    long long state = 0;
    bool stateGiven = false;
};

/// One pane record (after the first round of unescaping); false unless
/// every field is one of the known keys, at most once, with a valid value.
bool readPaneRecord(std::string_view record, Pane* pane)
{
    const std::string fieldsText = escapesReplaced(standInsRestored(std::string(record)));
    std::array<bool, kFields.size()> seen{};
    for (std::string_view field : split(fieldsText, ';')) {
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            return false;
        const std::string_view key = field.substr(0, equals);
        const std::string_view value = field.substr(equals + 1);
        std::size_t rule = 0;
        while (rule < kFields.size() && key != kFields[rule].key)
            ++rule;
        if (rule == kFields.size() || seen[rule])
            return false;
        seen[rule] = true;
        long long number = 0;
        if (!kFields[rule].text && !isIntegerWithin(value, kFields[rule].low, kFields[rule].high, &number))
            return false;
        if (rule == kName)
            pane->name = standInsRestored(std::string(trimmed(value)));
        else if (rule == kState) {
            pane->state = number;
            pane->stateGiven = true;
        }
    }
    return true;
}

/// "dock_size(D,L,R)=S" exactly.
bool isDockSizeRecord(std::string_view record)
{
    constexpr std::string_view kStart = "dock_size(";
    const std::size_t close = record.find(")=");
    if (record.substr(0, kStart.size()) != kStart || close == std::string_view::npos)
        return false;
    const std::string_view inside = record.substr(kStart.size(), close - kStart.size());
    const std::size_t firstComma = inside.find(',');
    const std::size_t secondComma =
        firstComma == std::string_view::npos ? std::string_view::npos : inside.find(',', firstComma + 1);
    if (secondComma == std::string_view::npos)
        return false;
    return isIntegerWithin(inside.substr(0, firstComma), 0, 5) &&
           isIntegerWithin(inside.substr(firstComma + 1, secondComma - firstComma - 1), 0, GUILayoutCheck::kMaxLayer) &&
           isIntegerWithin(inside.substr(secondComma + 1), 0, GUILayoutCheck::kMaxLayer) &&
           isIntegerWithin(record.substr(close + 2), -1, GUILayoutCheck::kMaxExtent);
}

} // namespace

bool GUILayoutCheck::isAcceptable(std::string_view text)
{
    if (text.size() > kMaxBytes)
        return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    const std::size_t versionEnd = text.find('|');
    if (text.substr(0, versionEnd) != "layout2")
        return false;
    const std::string rest =
        versionEnd == std::string_view::npos ? std::string() : escapesReplaced(text.substr(versionEnd + 1));

    std::size_t count = 0;
    bool ended = false;
    bool displayShown = false;
    for (std::string_view record : split(rest, '|')) {
        if (ended) {
            // The dock manager stops at the first empty record; whatever
            // follows it is no part of a layout it wrote.
            if (!record.empty())
                return false;
            continue;
        }
        if (record.empty()) {
            ended = true;
            continue;
        }
        if (++count > kMaxRecords)
            return false;
        if (record.substr(0, 9) == "dock_size") {
            if (!isDockSizeRecord(record))
                return false;
            continue;
        }
        Pane pane;
        if (!readPaneRecord(record, &pane))
            return false;
        const bool isDisplay = pane.name == kDisplayPaneName;
        // A maximised pane hides every other one, the display too.
        if (!isDisplay && (pane.state & kStateMaximized))
            return false;
        // The dock manager hides every pane first and shows those a record
        // names; the last record of a name wins.
        if (isDisplay)
            displayShown = !(pane.stateGiven && (pane.state & kStateHidden));
    }
    return displayShown;
}

} // namespace GUI
