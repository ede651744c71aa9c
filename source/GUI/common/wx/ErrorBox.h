#pragma once

#include <wx/msgdlg.h>

#include <wx/generic/msgdlgg.h>

namespace GUI
{

/// The program's error box: a message, the error icon and an OK button
/// under a caption, at least as wide as the window manager needs to show
/// that caption whole. GTK's own message box is only as wide as its text,
/// and under a short message ("File not found") the window manager cut the
/// caption down to its ends. Shown modally by its maker; GUI thread only.
class ErrorBox : public wxGenericMessageDialog
{
public:
    ErrorBox(wxWindow* parent, const wxString& message, const wxString& caption);

protected:
    void AddMessageDialogDetails(wxSizer* sizer) override;

private:
    /// The least width of the box's content: the caption in a bold title
    /// font beside the window manager's icon and buttons. Only once the box
    /// is made (as it is shown).
    int getCaptionWidth() const;
};

} // namespace GUI
