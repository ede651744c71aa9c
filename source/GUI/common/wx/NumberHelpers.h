#pragma once

#include <wx/string.h>

#include <cstdint>

namespace GUI
{

/// Removes the "0" digits at the end of a number text after its decimal
/// point, and the point when nothing follows it: "1.50" -> "1.5", "2.00" ->
/// "2", "5." -> "5"; "0.05" and "100" stay as they are.
void trimTrailingZeros(wxString& text);

} // namespace GUI

/// The greatest common divisor (Stein's binary algorithm): gcd(a, 0) = a,
/// gcd(0, b) = b, gcd(0, 0) = 0.
uint32_t gcd(uint32_t a, uint32_t b);
