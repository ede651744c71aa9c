#pragma once

#include <string>

struct FIMEMORY;

namespace ProcessingEngine
{
/// An image file encoded in main memory: one FreeImage memory stream, opened
/// empty at construction and closed by the destructor. `ImageCPU::saveToMemory`
/// fills it; the mail and upload code reads the bytes with
/// FreeImage_AcquireMemory. Held by shared pointer; not copyable.
///
/// The three queries detect the format from the stream's content, so they
/// answer for whatever was written last. Each seeks the stream to its start.
class InRAMImageFile
{
public:
    /// Throws `Exception` `ET_OUT_OF_MEMORY` when FreeImage cannot open a stream.
    InRAMImageFile();
    ~InRAMImageFile();

    InRAMImageFile(const InRAMImageFile&) = delete;
    InRAMImageFile& operator=(const InRAMImageFile&) = delete;

    /// The stream; it stays owned by this object.
    FIMEMORY* getMemory() const { return memory; }

    /// FreeImage's MIME type of the detected format ("image/jpeg"); empty when
    /// the content is not recognised (an empty stream included).
    std::string getMIMEType() const;
    /// FreeImage's comma-separated extension list of the detected format
    /// ("jpg,jif,jpeg,jpe"); empty when the content is not recognised.
    std::string getExtensionList() const;
    /// The first extension of the list ("jpg"), or the whole list when it
    /// holds one.
    std::string getExtension() const;

private:
    /// FreeImage's format id of the content (FIF_UNKNOWN, -1, when none).
    int detectFormat() const;

    FIMEMORY* memory;
};
} // namespace ProcessingEngine
