/*
 * Builds operator exceptions whose title either follows from the code or comes from the thrower.
 */
#include "engine/operators/OperatorException.h"

namespace ProcessingEngine
{
// standardTitle is static, so it can run before the base exists.
OperatorException::OperatorException(int code, const std::string& details)
    : Exception(standardTitle(code), details), code(code)
{}

OperatorException::OperatorException(const std::string& title, const std::string& details, int code)
    : Exception(title, details), code(code)
{}

const char* OperatorException::standardTitle(int code)
{
    if (code == OE_OPERATOR_ERROR)
        return "An error occurred whilst using an operator. Please submit a bug report";
    // OE_UNKNOWN_ERROR lands here too.
    return "An unknown operator error occurred";
}
} // namespace ProcessingEngine
