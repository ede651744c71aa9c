#pragma once

#include <fstream>
#include <string>

namespace GUI
{

/// A file that takes the place of an existing one only once it is whole and
/// on the disk. It is written beside its target, as the target's name with
/// `kPartialSuffix`, flushed to the disk, renamed over the target, and the
/// folder is flushed after the rename: after a failure, a crash or a power
/// cut the folder holds the old file or the whole new one, never an empty or
/// half-written file under the target's name.
///
/// What a write that was killed left beside the target is removed when the
/// next one to the same target begins; one that fails or is dropped without
/// `commit` removes its own. Not copyable; one thread at a time.
class ReplacingFile
{
public:
    static constexpr const char* kPartialSuffix = ".lumaret-partial";

    /// Removes a partial file an earlier write to `target` (UTF-8 path) left
    /// and starts a new one. Throws `FileSaveException` code 4 when it cannot
    /// be made; the target is then unchanged.
    explicit ReplacingFile(const std::string& target);
    /// Without a completed `commit`, removes the partial file.
    ~ReplacingFile();

    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// Where the new contents are written.
    std::ostream& stream() { return out; }

    /// Flushes the written contents to the disk, renames the file over the
    /// target and flushes the folder. Throws `FileSaveException` code 4, with
    /// the target's path and the system's reason in the details, when the
    /// contents cannot be written, flushed or renamed; the target is then
    /// unchanged and the partial file removed. A folder that refuses to be
    /// flushed does not count as a failure: the file is in place by then.
    void commit();

private:
    [[noreturn]] void fail(const std::string& reason);

    std::string target;
    std::string partial;
    std::ofstream out;
    bool committed = false;
};

} // namespace GUI
