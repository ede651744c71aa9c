#pragma once

#include <string>

namespace GUI
{

/// Numbers as a person types them into a field: with a point as the decimal
/// separator, as the program shows them, or with the decimal separator of
/// the person's own locale (a comma in German), whichever they type. Pure
/// text handling; `userSeparator` reads the environment.
class DecimalText
{
public:
    /// The decimal separator of the locale the environment names for numbers
    /// (LC_ALL, then LC_NUMERIC, then LANG); "." when it names none, or one
    /// that is not installed. Read anew at every call.
    static std::string userSeparator();

    /// Reads the whole of `text` as a finite number: an optional sign, digits
    /// with at most one decimal separator (a point or `separator`, not both),
    /// an optional exponent; no blanks. False for anything else; `*value` is
    /// written only on success.
    static bool parse(const std::string& text, const std::string& separator, double* value);

    /// `parse` with the user's separator.
    static bool parse(const std::string& text, double* value) { return parse(text, userSeparator(), value); }
};

} // namespace GUI
