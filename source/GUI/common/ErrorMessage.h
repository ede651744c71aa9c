#pragma once

#include <exception>
#include <functional>
#include <string>

namespace GUI
{

/// What a person is told of an error that ended something they asked for:
/// the one rule of every message box (and the compatibility report) of the
/// program. An `Exception` gives its title, then its details as a paragraph
/// of their own when it has details other than the title; a thrown text or
/// standard exception gives its text; anything else "An exception of
/// unknown type occurred.". The caption is "An exception occurred", for the
/// unknown kind "Unknown exception occurred". Plain values; any thread.
struct ErrorMessage
{
    std::string caption;
    std::string message;

    /// The message of `error` (not null); the fixed texts go through
    /// `translate` when it is given.
    static ErrorMessage of(std::exception_ptr error, const std::function<std::string(const char*)>& translate = {});
};

} // namespace GUI
