/*
 * Maps a pixel-processor error kind to a fixed title, hands title and details to the base
 * exception and stores the kind.
 */
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
PixelProcessorException::PixelProcessorException(int ppErrorType, const std::string& details)
    : Exception(titleOf(ppErrorType), details), ppErrorType(ppErrorType)
{}

// Being static, it can run in the constructor's initializer list, before the base exception
// exists.
const char* PixelProcessorException::titleOf(int ppErrorType)
{
    switch (ppErrorType) {
    case PPE_OBJECT_ERROR:
        return "An error occurred with pixel processor object";
    case PPE_COMPILATION_FAILED:
        // "a image" is the title users have always seen.
        return "Compilation of a image processing filter failed";
    default:
        return "An unknown pixel processor error occurred";
    }
}
} // namespace ProcessingEngine
