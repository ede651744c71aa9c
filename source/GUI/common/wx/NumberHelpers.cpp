/*
 * Two number helpers, one editing a decimal text in place, the other using shifts and subtraction
 * instead of division.
 */
#include "GUI/common/wx/NumberHelpers.h"

namespace GUI
{

void trimTrailingZeros(wxString& text)
{
    const size_t point = text.find('.');
    if (point == wxString::npos)
        return;
    size_t end = text.length();
    while (end > point + 1 && text[end - 1] == '0')
        --end;
    if (end == point + 1)
        end = point;
    text.Truncate(end);
}

} // namespace GUI

uint32_t gcd(uint32_t a, uint32_t b)
{
    if (b == 0)
        return a;
    if (a == 0)
        return b;
    // The zero checks come first because __builtin_ctz(0) is undefined.
    const int shift = __builtin_ctz(a | b);
    a >>= __builtin_ctz(a);
    b >>= __builtin_ctz(b);
    // Two odd numbers differ by an even one: 12 and 18 become 3 and 9, then 3 and 3, and 3 << 1
    // gives 6.
    while (a != b) {
        if (a > b)
            a = (a - b) >> __builtin_ctz(a - b);
        else
            b = (b - a) >> __builtin_ctz(b - a);
    }
    return a << shift;
}
