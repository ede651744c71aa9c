#pragma once

#include "foundation/Exception.h"

#include <string>

namespace ProcessingEngine
{
/// Codes of `OperatorException` that pick a standard title.
enum OperatorErrorCode
{
    /// "An error occurred whilst using an operator. Please submit a bug report"
    OE_OPERATOR_ERROR = 1,
    /// "An unknown operator error occurred"
    OE_UNKNOWN_ERROR = 2
};

/// The exception of image operators and their uniform parameters: an
/// `Exception` of kind `ET_UNKNOWN` with an int code. Thrown by value.
class OperatorException : public Exception
{
public:
    /// The title is the standard title of the code (`OE_OPERATOR_ERROR` has
    /// its own, every other code "An unknown operator error occurred").
    OperatorException(int code, const std::string& details);

    /// A title of the thrower's own (for failures with a headline of their
    /// own, such as a refused preview).
    OperatorException(const std::string& title, const std::string& details, int code);

    OperatorException(const OperatorException&) = default;
    OperatorException& operator=(const OperatorException&) = default;
    ~OperatorException() override = default;

    int getCode() const { return code; }

    static const char* standardTitle(int code);

private:
    int code;
};
} // namespace ProcessingEngine
