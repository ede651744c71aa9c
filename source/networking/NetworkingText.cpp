/*
 * Keeps one process-wide function pointer that translate reads on every call, so installing
 * another affects only later calls.
 */
#include "networking/NetworkingText.h"

namespace Networking
{

namespace
{
TranslateFunction translateFunction = nullptr;
}

void setTranslateFunction(TranslateFunction function)
{
    translateFunction = function;
}

std::string translate(const char* text)
{
    if (translateFunction) {
        return translateFunction(text);
    }
    return text;
}

} // namespace Networking
