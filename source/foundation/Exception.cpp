/*
 * Implements an exception that carries a title, details, a kind and a ready-made report text. The
 * constructors store the texts, or look the title up by kind, and then build the report through
 * describe, so what only hands out a stored string.
 */
#include "foundation/Exception.h"

namespace
{
// Building a std::string from a null pointer is undefined, so null becomes an empty text here.
std::string textOrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}
} // namespace

// describe reads title and details, so whole must stay declared after both of them in the class.
Exception::Exception(const char* title, const char* details)
    : title(textOrEmpty(title)), details(textOrEmpty(details)), kind(ET_UNKNOWN), whole(describe(": "))
{}

Exception::Exception(const std::string& title, const std::string& details)
    : title(title), details(details), kind(ET_UNKNOWN), whole(describe(": "))
{}

Exception::Exception(int kind, const char* details)
    : title(standardTitle(kind)), details(textOrEmpty(details)), kind(kind), whole(describe(": "))
{}

Exception::Exception(int kind, const std::string& details)
    : title(standardTitle(kind)), details(details), kind(kind), whole(describe(": "))
{}

const char* Exception::standardTitle(int kind)
{
    switch (kind) {
    case ET_OUT_OF_MEMORY:
        return "Out of memory";
    case ET_NULL_POINTER:
        return "NULL pointer exception. Please send a bug report to this application's developer.";
    case ET_INVALID_PARAMETERS:
        // The leading blank is part of the title as users have always seen it.
        return " A function was called with invalid input parameters. Please send a bug report to this "
               "application's developer.";
    default:
        return "An unknown error occurred";
    }
}

const std::string& Exception::getTitle() const
{
    return title;
}

bool Exception::hasDetails() const
{
    return !details.empty();
}

const std::string& Exception::getDetails() const
{
    return hasDetails() ? details : title;
}

// Title "A" with details "B" and separator ": " gives "A: B"; with details "A" or none it gives
// "A".
std::string Exception::describe(const std::string& separator) const
{
    // Details that only repeat the title would show the same line twice.
    if (details.empty() || details == title)
        return title;
    return title + separator + details;
}

// The pointer belongs to this object and ends with it.
const char* Exception::what() const noexcept
{
    return whole.c_str();
}
