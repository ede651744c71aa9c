#pragma once

#include "foundation/Exception.h"

#include <string>

/// A failure while reading a file, of one of four kinds, each with its
/// general title: 0 "File not found", 1 "File format not recognized", 2 "File
/// appears to be corrupt", 3 "An unknown error occurred during loading a
/// file". A failure that says more has a title of its own and the code of
/// its kind. The kind is always `ET_UNKNOWN`.
class FileLoadException : public Exception
{
public:
    enum Code
    {
        NOT_FOUND = 0,
        NOT_RECOGNIZED = 1,
        CORRUPT = 2,
        UNKNOWN = 3,
    };

    /// The title that goes with `code`.
    static const char* titleOf(Code code)
    {
        switch (code) {
        case NOT_FOUND:
            return "File not found";
        case NOT_RECOGNIZED:
            return "File format not recognized";
        case CORRUPT:
            return "File appears to be corrupt";
        case UNKNOWN:
            break;
        }
        return "An unknown error occurred during loading a file";
    }

    explicit FileLoadException(Code code, const std::string& details = std::string())
        : Exception(titleOf(code), details), code(code)
    {}
    FileLoadException(const char* title, const char* details, int code) : Exception(title, details), code(code) {}
    FileLoadException(const std::string& title, const std::string& details, int code)
        : Exception(title, details), code(code)
    {}

    int getCode() const { return code; }

private:
    int code;
};
