#pragma once

#include "foundation/Exception.h"

/// A failure while reading a file. Codes: 0 "File not found", 1 "File format
/// not recognized", 2 "File appears to be corrupt", 3 "An unknown error
/// occurred during loading a file" (the title each throw site pairs with it).
/// The kind is always `ET_UNKNOWN`.
class FileLoadException : public Exception
{
public:
    FileLoadException(const char* title, const char* details, int code) : Exception(title, details), code(code) {}
    FileLoadException(const std::string& title, const std::string& details, int code)
        : Exception(title, details), code(code)
    {}

    int getCode() const { return code; }

private:
    int code;
};
