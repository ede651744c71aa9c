#pragma once

#include <memory>
#include <string>

namespace TestSupport
{

/// Holds every thread that reads the file at `path` through the C library's
/// stream reads (`fread`, as libjpeg reads a photograph) until `open`: a file
/// that stops answering, as a slow disk or a stalled network share does, met
/// by the program's own readers as they are. Reads of other files, and reads
/// through descriptors (the header checks' `pread`), pass. The file must exist
/// when the gate is made: it is known by its device and inode, whatever path
/// opens it. A gate opens when it goes; threads still held then pass.
class HeldFile
{
public:
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    /// Lets every held thread, and every later read, pass.
    void open();
    /// How many threads are held now.
    int heldNow();

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace TestSupport
