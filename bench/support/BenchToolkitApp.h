#pragma once

#include "GUI/common/ErrorMessage.h"

#include <wx/app.h>

#include <cstdio>
#include <exception>

/// The toolkit application of a bench with windows. An exception that ends
/// the bench's event loop is told with its message on the terminal (the
/// toolkit's own last words would call an exception of the program's family
/// one of unknown type), and the bench still ends with a failure.
class BenchToolkitApp : public wxApp
{
public:
    void OnUnhandledException() override
    {
        const GUI::ErrorMessage told = GUI::ErrorMessage::of(std::current_exception());
        std::fprintf(stderr, "%s: %s\n", told.caption.c_str(), told.message.c_str());
    }
};
