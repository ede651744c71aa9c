/*
 * Builds the exceptions of operator networks and maps their error codes to fixed titles. The
 * constructor without a title looks it up from the code, so such a throw supplies just the code
 * and the details.
 */
#include "engine/operators/ImageOperatorNetworkException.h"

namespace ProcessingEngine
{
ImageOperatorNetworkException::ImageOperatorNetworkException(int code, const std::string& details)
    : Exception(standardTitle(code), details), code(code)
{}

ImageOperatorNetworkException::ImageOperatorNetworkException(const std::string& title, const std::string& details,
                                                             int code)
    : Exception(title, details), code(code)
{}

// The returned pointers refer to string literals, which live as long as the program, so a caller
// neither frees nor copies them.
const char* ImageOperatorNetworkException::standardTitle(int code)
{
    switch (code) {
    case IONE_INCOMPLETE:
        return "Image operator network is incomplete. Cannot use.";
    case IONE_INCOMPATIBLE_SOCKETS:
        return "Cannot connect image operators together because the input and output sockets have different types";
    case IONE_INVALID_PARAMETERS:
        return "Invalid input parameters were passed to an image operator network.";
    case IONE_SOCKET_IN_USE:
        return "Cannot attach the image operators together because the input socket is in use.";
    default:
        return "An unknown image operator network error occurred";
    }
}
} // namespace ProcessingEngine
