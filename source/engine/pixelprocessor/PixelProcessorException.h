#pragma once

#include "foundation/Exception.h"

#include <string>

namespace ProcessingEngine
{
/// The kind of a `PixelProcessorException`; each kind has one fixed title.
enum PPErrorType
{
    /// Misuse of a program object by client code (index out of bounds, a
    /// missing descriptor, mixing programs, incompatible assignment).
    PPE_OBJECT_ERROR = 0,
    /// A program that cannot be typed, compiled or evaluated.
    PPE_COMPILATION_FAILED = 1,
    /// Internal inconsistency or invalid arguments (null pointers, invalid
    /// operand indices).
    PPE_UNKNOWN_ERROR = 2
};

/// The one exception of the pixel-processor language. The title is fixed by
/// the pixel-processor kind, the details name the failing check; the base
/// exception kind is always `ET_UNKNOWN`. Thrown by value.
class PixelProcessorException : public Exception
{
public:
    PixelProcessorException(int ppErrorType, const std::string& details);
    PixelProcessorException(const PixelProcessorException&) = default;
    PixelProcessorException& operator=(const PixelProcessorException&) = default;
    ~PixelProcessorException() override = default;

    int getPPErrorType() const { return ppErrorType; }

    /// The title of a kind; kinds outside the table get the title of
    /// `PPE_UNKNOWN_ERROR`.
    static const char* titleOf(int ppErrorType);

private:
    int ppErrorType;
};
} // namespace ProcessingEngine
