#pragma once

#include <string>

namespace Networking
{

/// The translation lookup of the transfer classes' user-facing texts. The
/// classes are toolkit-free, so the lookup is a hook: the program installs
/// one over its message catalogue; without one, texts are returned as they
/// are. Install it before the first connection is made (it is read from the
/// worker threads without a lock).
using TranslateFunction = std::string (*)(const char* text);

void setTranslateFunction(TranslateFunction function);

/// The text through the installed lookup.
std::string translate(const char* text);

} // namespace Networking
