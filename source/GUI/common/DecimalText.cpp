#include "GUI/common/DecimalText.h"

#include <charconv>
#include <cmath>

#include <langinfo.h>
#include <locale.h>

namespace GUI
{

std::string DecimalText::userSeparator()
{
    // The program itself runs in the C locale (it shows numbers with a
    // point); only what the person types is read their way.
    locale_t numbers = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!numbers)
        return ".";
    const char* radix = ::nl_langinfo_l(RADIXCHAR, numbers);
    std::string separator = radix && *radix ? radix : ".";
    ::freelocale(numbers);
    return separator;
}

bool DecimalText::parse(const std::string& text, const std::string& separator, double* value)
{
    std::string number = text;
    if (!number.empty() && number[0] == '+')
        number.erase(0, 1);
    // A second sign ("+-1", "++1") is not a number.
    if (number.empty() || number[0] == '+' || (number[0] == '-' && text[0] == '+'))
        return false;

    if (!separator.empty() && separator != ".") {
        const std::size_t own = number.find(separator);
        if (own != std::string::npos) {
            // "1.234,5" mixes grouping and a decimal comma: not taken rather
            // than guessed.
            if (number.find('.') != std::string::npos)
                return false;
            number.replace(own, separator.size(), ".");
        }
    }
    double parsed = 0.0;
    const char* begin = number.data();
    const char* end = begin + number.size();
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

} // namespace GUI
