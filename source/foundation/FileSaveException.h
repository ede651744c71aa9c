#pragma once

#include "foundation/Exception.h"

/// A failure while writing a file. Codes: 3 "The image could not be saved in
/// the specified format", 4 "Saving failed. Possibly there is not enough disk
/// space, or you lack access permissions."
/// The kind is always `ET_UNKNOWN`. When the file system refused the file
/// (a full disk, a read-only one, a missing folder), `getReason` holds the
/// system's own words for it ("No space left on device"); it is empty for a
/// failure inside the program (an encoder that refused the picture).
class FileSaveException : public Exception
{
public:
    FileSaveException(const char* title, const char* details, int code) : Exception(title, details), code(code) {}
    FileSaveException(const std::string& title, const std::string& details, int code, std::string reason = {})
        : Exception(title, details), code(code), reason(std::move(reason))
    {}

    int getCode() const { return code; }
    const std::string& getReason() const { return reason; }

private:
    int code;
    std::string reason;
};
