#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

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
/// next one to the same target begins (never written through: a link there
/// leads nowhere); one that fails or is dropped without `commit` removes its
/// own. Every failure of the file system is a `FileSaveException` code 4
/// whose reason (`FileSaveException::getReason`) is the system's own ("No
/// space left on device"). Not copyable; one thread at a time.
class ReplacingFile
{
public:
    static constexpr const char* kPartialSuffix = ".lumaret-partial";

    /// Removes a partial file an earlier write to `target` (UTF-8 path) left
    /// and starts a new one. Throws when it cannot be made; the target is
    /// then unchanged.
    explicit ReplacingFile(const std::string& target);
    /// Without a completed `commit`, removes the partial file.
    ~ReplacingFile();

    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// Where the new contents are written. After the first refused write the
    /// stream fails and writes nothing more.
    std::ostream& stream() { return out; }

    /// Throws when a write to the stream was refused (the disk is full), so
    /// that a writer which stopped at its failed stream is reported with the
    /// cause; does nothing otherwise.
    void throwIfWriteFailed();

    /// Flushes the written contents to the disk, renames the file over the
    /// target and flushes the folder. Throws when the contents cannot be
    /// written, flushed or renamed; the target is then unchanged and the
    /// partial file removed. A folder that refuses to be flushed does not
    /// count as a failure: the file is in place by then.
    void commit();

private:
    /// The stream's buffer over the partial file's descriptor: it notes the
    /// system's error of the first write that fails.
    class DescriptorBuffer : public std::streambuf
    {
    public:
        DescriptorBuffer();
        void attach(int descriptor);
        /// 0, or the error number of the first refused write.
        int error() const { return failure; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* data, std::streamsize count) override;
        int sync() override;

    private:
        bool drain();
        bool writeOut(const char* data, std::size_t size);

        int descriptor = -1;
        int failure = 0;
        std::vector<char> space;
    };

    [[noreturn]] void fail(const std::string& reason);
    void closeDescriptor();

    std::string target;
    std::string partial;
    int descriptor = -1;
    DescriptorBuffer buffer;
    std::ostream out;
    bool committed = false;
};

} // namespace GUI
