#pragma once

#include "foundation/Exception.h"

/// A failure while writing a file. Codes: 3 "The image could not be saved in
/// the specified format", 4 "Saving failed. Possibly there is not enough disk
/// space, or you lack access permissions."
/// The kind is always `ET_UNKNOWN`.
class FileSaveException : public Exception
{
public:
    FileSaveException(const char* title, const char* details, int code) : Exception(title, details), code(code) {}
    FileSaveException(const std::string& title, const std::string& details, int code)
        : Exception(title, details), code(code)
    {}

    int getCode() const { return code; }

private:
    int code;
};
