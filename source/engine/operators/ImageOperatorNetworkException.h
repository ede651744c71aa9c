#pragma once

#include "foundation/Exception.h"

#include <string>

namespace ProcessingEngine
{
/// Codes of `ImageOperatorNetworkException`. 4 is not used.
enum ImageOperatorNetworkErrorCode
{
    /// Processing a network whose own sockets are not all linked.
    IONE_INCOMPLETE = 0,
    /// Joining an output and an input whose data types do not match.
    IONE_INCOMPATIBLE_SOCKETS = 1,
    /// A socket that does not exist, an operator that is not part of the
    /// network, or a link that would close a cycle.
    IONE_INVALID_PARAMETERS = 2,
    /// Joining to an input that is already linked.
    IONE_SOCKET_IN_USE = 3,
    /// Internal inconsistencies and failures of evaluation.
    IONE_INTERNAL = 5
};

/// The exception of operator networks: an `Exception` of kind `ET_UNKNOWN`
/// with a network error code. Thrown by value. A null operator or node given
/// to a network is reported with a plain `Exception` of kind `ET_NULL_POINTER`
/// instead.
class ImageOperatorNetworkException : public Exception
{
public:
    /// The title is the standard title of the code.
    ImageOperatorNetworkException(int code, const std::string& details);
    ImageOperatorNetworkException(const std::string& title, const std::string& details, int code);

    ImageOperatorNetworkException(const ImageOperatorNetworkException&) = default;
    ImageOperatorNetworkException& operator=(const ImageOperatorNetworkException&) = default;
    ~ImageOperatorNetworkException() override = default;

    int getCode() const { return code; }

    /// The title each code is thrown with; "An unknown image operator network
    /// error occurred" for `IONE_INTERNAL` and any code not listed.
    static const char* standardTitle(int code);

private:
    int code;
};
} // namespace ProcessingEngine
