/*
 * Asks the program's questions in dialogs over one parent window. Project questions, errors and
 * yes/no prompts are passed on to the held projectPrompt, while the layout chooser and the
 * compatibility dialog are built here anew for each call; setParent moves both groups to another
 * window.
 */
#include "app/WxLumaretPrompt.h"

#include "GUI/help/wx/CompatibilityCheckFailureDialog.h"

#include "GUI/project/wx/WxImageProjectPrompt.h"
#include "app/GUILayoutFiles.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

WxLumaretPrompt::WxLumaretPrompt(wxWindow* parent)
    : parent(parent), projectPrompt(std::make_unique<GUI::WxImageProjectPrompt>(parent))
{}

// Defined here, where WxImageProjectPrompt is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
WxLumaretPrompt::~WxLumaretPrompt() = default;

void WxLumaretPrompt::setParent(wxWindow* window)
{
    // Both members change together, or the questions passed on would stay with the old window.
    parent = window;
    projectPrompt = std::make_unique<GUI::WxImageProjectPrompt>(window);
}

GUI::ImageProjectPrompt::Answer WxLumaretPrompt::askYesNoCancel(const std::string& message, const std::string& caption,
                                                                bool stayOnTop)
{
    return projectPrompt->askYesNoCancel(message, caption, stayOnTop);
}

bool WxLumaretPrompt::chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName)
{
    return projectPrompt->chooseFileToOpen(initialPath, path, fileName);
}

bool WxLumaretPrompt::chooseFileToSave(const std::string& suggestedName, std::string* path, int* filterIndex)
{
    return projectPrompt->chooseFileToSave(suggestedName, path, filterIndex);
}

void WxLumaretPrompt::showError(const std::string& message, const std::string& caption)
{
    projectPrompt->showError(message, caption);
}

bool WxLumaretPrompt::askYesNo(const std::string& message, const std::string& caption)
{
    return projectPrompt->askYesNo(message, caption);
}

bool WxLumaretPrompt::chooseLayoutFile(const std::string& message, const std::string& initialPath, bool save,
                                       std::string* path)
{
    // Split because the dialog takes folder and name apart: "/a/b.txt" opens in "/a" with "b.txt"
    // filled in.
    const wxFileName initial(wxString::FromUTF8(initialPath));
    const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN;
    wxFileDialog dialog(parent, wxGetTranslation(wxString::FromUTF8(message)), initial.GetPath(wxPATH_GET_VOLUME),
                        initial.GetFullName(), GUILayoutFiles::getWildcard(), style, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    // On cancel the caller's path keeps its earlier value, so only the result tells whether one
    // was chosen.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    *path = dialog.GetPath().utf8_string();
    return true;
}

void WxLumaretPrompt::showCompatibilityFailure(const std::string& errorText)
{
    CompatibilityCheckFailureDialog dialog(wxString::FromUTF8(errorText), parent);
    dialog.ShowModal();
}
