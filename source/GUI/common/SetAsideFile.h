#pragma once

#include <string>

namespace GUI
{

/// Moves a file of the user's that the program could not read out of its
/// way, keeping it beside under its name with ".corrupt" (".corrupt-2",
/// ".corrupt-3", ... when earlier copies are there: none is ever replaced),
/// so that the program starts afresh and the user still has what was in it.
/// Any thread; the file system is the only state.
class SetAsideFile
{
public:
    static constexpr const char* kSuffix = ".corrupt";

    /// Renames `path` (UTF-8) to the first free name of the series and
    /// returns that name's path. When it cannot be moved, returns an empty
    /// text and writes the system's reason to `reason` (when given); the file
    /// is then where it was.
    static std::string setAside(const std::string& path, std::string* reason = nullptr);
};

} // namespace GUI
