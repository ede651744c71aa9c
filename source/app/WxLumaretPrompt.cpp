#include "app/WxLumaretPrompt.h"

#include "GUI/common/FileDialogs.h"
#include "GUI/project/ImageSaveFormats.h"
#include "app/GUILayoutFiles.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

WxLumaretPrompt::WxLumaretPrompt(wxWindow* parent) : parent(parent) {}

WxLumaretPrompt::~WxLumaretPrompt() = default;

void WxLumaretPrompt::setParent(wxWindow* window)
{
    parent = window;
    saveDialog.reset();
}

GUI::ImageProjectPrompt::Answer WxLumaretPrompt::askYesNoCancel(const std::string& message,
                                                                const std::string& caption, bool stayOnTop)
{
    long style = wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCENTRE;
    if (stayOnTop)
        style |= wxSTAY_ON_TOP;
    wxMessageDialog dialog(parent, wxGetTranslation(wxString::FromUTF8(message)),
                           wxGetTranslation(wxString::FromUTF8(caption)), style);
    switch (dialog.ShowModal())
    {
    case wxID_YES: return ANSWER_YES;
    case wxID_NO: return ANSWER_NO;
    default: return ANSWER_CANCEL;
    }
}

bool WxLumaretPrompt::chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName)
{
    std::unique_ptr<wxFileDialog> dialog = GUI::createOpenImageFileDialog(parent);
    if (!initialPath.empty())
        dialog->SetPath(wxString::FromUTF8(initialPath));
    if (dialog->ShowModal() != wxID_OK)
        return false;
    *path = dialog->GetPath().utf8_string();
    *fileName = dialog->GetFilename().utf8_string();
    return true;
}

bool WxLumaretPrompt::chooseFileToSave(std::string* path, int* filterIndex)
{
    if (!saveDialog)
    {
        saveDialog = std::make_unique<wxFileDialog>(
            parent, wxGetTranslation("Save Image"), wxEmptyString, wxEmptyString,
            GUI::makePatternsCaseInsensitive(wxString::FromUTF8(GUI::ImageSaveFormats::wildcard())),
            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
        saveDialog->SetFilterIndex(GUI::ImageSaveFormats::kJPEGIndex);
    }
    if (saveDialog->ShowModal() != wxID_OK)
        return false;
    *path = saveDialog->GetPath().utf8_string();
    *filterIndex = saveDialog->GetFilterIndex();
    return true;
}

void WxLumaretPrompt::showError(const std::string& message, const std::string& caption)
{
    wxMessageDialog dialog(parent, wxString::FromUTF8(message), wxGetTranslation(wxString::FromUTF8(caption)),
                           wxOK | wxICON_ERROR | wxCENTRE);
    dialog.ShowModal();
}

bool WxLumaretPrompt::askYesNo(const std::string& message, const std::string& caption)
{
    wxMessageDialog dialog(parent, wxGetTranslation(wxString::FromUTF8(message)),
                           wxGetTranslation(wxString::FromUTF8(caption)), wxYES_NO | wxICON_QUESTION | wxCENTRE);
    return dialog.ShowModal() == wxID_YES;
}

bool WxLumaretPrompt::chooseLayoutFile(const std::string& message, const std::string& initialPath, bool save,
                                       std::string* path)
{
    const wxFileName initial(wxString::FromUTF8(initialPath));
    const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN;
    wxFileDialog dialog(parent, wxGetTranslation(wxString::FromUTF8(message)),
                        initial.GetPath(wxPATH_GET_VOLUME), initial.GetFullName(), GUILayoutFiles::getWildcard(),
                        style, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return false;
    *path = dialog.GetPath().utf8_string();
    return true;
}
