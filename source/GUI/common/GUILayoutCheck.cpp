#include "GUI/common/GUILayoutCheck.h"

#include <array>
#include <vector>

namespace GUI
{

namespace
{

/// Splits `text` at every `separator` not escaped by a backslash. False when
/// the text ends in a lone backslash.
bool splitEscaped(std::string_view text, char separator, std::vector<std::string_view>* parts)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\')
        {
            if (i + 1 == text.size())
                return false;
            ++i;  // the escaped character, whatever it is
        }
        else if (text[i] == separator)
        {
            parts->push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts->push_back(text.substr(start));
    return true;
}

/// A plain decimal integer (optional minus, at most ten digits) within
/// [low, high].
bool isIntegerWithin(std::string_view text, long long low, long long high)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    if (i == text.size() || text.size() - i > 10)
        return false;
    long long value = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    return value >= low && value <= high;
}

struct FieldRule
{
    const char* key;
    bool text;
    long long low;
    long long high;
};

constexpr long long kMaxState = 4294967295LL;  // a set of 32 flags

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

bool isPaneRecord(std::string_view record)
{
    std::vector<std::string_view> fields;
    if (!splitEscaped(record, ';', &fields))
        return false;
    std::array<bool, kFields.size()> seen{};
    for (std::string_view field : fields)
    {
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
        if (!kFields[rule].text && !isIntegerWithin(value, kFields[rule].low, kFields[rule].high))
            return false;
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
           isIntegerWithin(inside.substr(firstComma + 1, secondComma - firstComma - 1), 0,
                           GUILayoutCheck::kMaxLayer) &&
           isIntegerWithin(inside.substr(secondComma + 1), 0, GUILayoutCheck::kMaxLayer) &&
           isIntegerWithin(record.substr(close + 2), -1, GUILayoutCheck::kMaxExtent);
}

} // namespace

bool GUILayoutCheck::isAcceptable(std::string_view text)
{
    if (text.size() > kMaxBytes)
        return false;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    std::vector<std::string_view> records;
    if (!splitEscaped(text, '|', &records) || records.front() != "layout2")
        return false;

    std::size_t count = 0;
    bool ended = false;
    for (std::size_t i = 1; i < records.size(); ++i)
    {
        const std::string_view record = records[i];
        if (ended)
        {
            // The dock manager stops at the first empty record; whatever
            // follows it is no part of a layout it wrote.
            if (!record.empty())
                return false;
            continue;
        }
        if (record.empty())
        {
            ended = true;
            continue;
        }
        if (++count > kMaxRecords)
            return false;
        const bool valid =
            record.substr(0, 9) == "dock_size" ? isDockSizeRecord(record) : isPaneRecord(record);
        if (!valid)
            return false;
    }
    return true;
}

} // namespace GUI
