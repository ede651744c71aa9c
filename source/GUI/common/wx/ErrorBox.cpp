#include "GUI/common/wx/ErrorBox.h"

#include <wx/settings.h>
#include <wx/sizer.h>

namespace GUI
{

ErrorBox::ErrorBox(wxWindow* parent, const wxString& message, const wxString& caption)
    : wxGenericMessageDialog(parent, message, caption, wxOK | wxICON_ERROR)
{}

int ErrorBox::getCaptionWidth() const
{
    // Title bars draw their text bold, often larger than the dialog's own;
    // beside it an icon and three buttons of about a line's height each.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
    font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
    int width = 0;
    int height = 0;
    GetTextExtent(GetTitle(), &width, &height, nullptr, nullptr, &font);
    return width + 5 * height + FromDIP(24);
}

void ErrorBox::AddMessageDialogDetails(wxSizer* sizer)
{
    // Built into the box's column as it is made: the box is never narrower.
    sizer->Add(getCaptionWidth(), 0);
}

} // namespace GUI
