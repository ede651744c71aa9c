#include "GUI/common/wx/WindowHelpers.h"

#include "GUI/common/ErrorMessage.h"
#include "foundation/Exception.h"

#include <wx/accel.h>
#include <wx/log.h>
#include <wx/window.h>

namespace GUI
{

wxWindow* getBaseWindow(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::getBaseWindow");
    if (window->IsTopLevel())
        return window;
    wxWindow* outermost = nullptr;
    for (wxWindow* ancestor = window->GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        if (ancestor->IsTopLevel())
            return ancestor;
        outermost = ancestor;
    }
    return outermost;
}

wxWindow* getRootWindow(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::getRootWindow");
    while (window->GetParent())
        window = window->GetParent();
    return window;
}

void copyRootWindowAcceleratorTable(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::copyRootWindowAcceleratorTable");
    const wxAcceleratorTable* table = getRootWindow(window)->GetAcceleratorTable();
    window->SetAcceleratorTable(table ? *table : wxNullAcceleratorTable);
}

void logErrorAfterEvent(wxWindow* window, std::exception_ptr error)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::logErrorAfterEvent");
    const std::string message =
        ErrorMessage::of(error, [](const char* text) { return wxGetTranslation(text).utf8_string(); }).message;
    window->CallAfter([message]() { wxLogError("%s", wxString::FromUTF8(message)); });
}

} // namespace GUI
