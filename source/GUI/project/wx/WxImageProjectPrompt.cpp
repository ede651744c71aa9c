#include "GUI/project/wx/WxImageProjectPrompt.h"

#include "GUI/common/wx/FileDialogs.h"
#include "GUI/common/wx/WxCommonPrompt.h"
#include "GUI/project/ImageSaveFormats.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

namespace GUI
{

namespace
{
wxString fromUTF8(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

std::string toUTF8(const wxString& text)
{
    return std::string(text.utf8_str());
}
} // namespace

std::unique_ptr<wxFileDialog> createSaveImageFileDialog(wxWindow* parent)
{
    auto dialog =
        std::make_unique<wxFileDialog>(parent, _("Please choose the image file to save to"), wxEmptyString,
                                       wxEmptyString, wxString::FromUTF8(ImageSaveFormats::wildcard().c_str()),
                                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog->SetFilterIndex(ImageSaveFormats::kJPEGIndex);
    return dialog;
}

WxImageProjectPrompt::WxImageProjectPrompt(wxWindow* parent) : parent(parent) {}

WxImageProjectPrompt::~WxImageProjectPrompt() = default;

ImageProjectPrompt::Answer WxImageProjectPrompt::askYesNoCancel(const std::string& message, const std::string& caption,
                                                                bool stayOnTop)
{
    // No parent window: the question belongs to the application, not to
    // whichever window happens to be active.
    return WxCommonPrompt(nullptr).askYesNoCancel(message, caption, stayOnTop);
}

wxFileDialog& WxImageProjectPrompt::getOpenDialog()
{
    if (!openDialog)
        openDialog = createOpenImageFileDialog(parent);
    return *openDialog;
}

wxFileDialog& WxImageProjectPrompt::getSaveDialog()
{
    if (!saveDialog)
        saveDialog = createSaveImageFileDialog(parent);
    return *saveDialog;
}

bool WxImageProjectPrompt::chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName)
{
    wxFileDialog& openDialog = getOpenDialog();
    // A path goes in whole (folder and name); the toolkit refuses a file
    // name that contains a folder.
    openDialog.SetDirectory(wxEmptyString);
    if (initialPath.empty())
        openDialog.SetFilename(wxEmptyString);
    else
        openDialog.SetPath(fromUTF8(initialPath));
    if (openDialog.ShowModal() != wxID_OK)
        return false;
    *path = toUTF8(openDialog.GetPath());
    *fileName = toUTF8(openDialog.GetFilename());
    return true;
}

bool WxImageProjectPrompt::chooseFileToSave(const std::string& suggestedName, std::string* path, int* filterIndex)
{
    // The name the last save wrote, whole, with the type it was written in:
    // pressing Enter writes the same file again, and a name typed without
    // an extension gets that type's. The dialog's own memory of its last
    // name is not used: after another image was opened it names the
    // previous one.
    wxFileDialog& saveDialog = getSaveDialog();
    saveDialog.SetFilename(fromUTF8(suggestedName));
    if (*filterIndex >= 0 && *filterIndex < static_cast<int>(ImageSaveFormats::formats().size()))
        saveDialog.SetFilterIndex(*filterIndex);
    if (saveDialog.ShowModal() != wxID_OK)
        return false;
    *path = toUTF8(saveDialog.GetPath());
    *filterIndex = saveDialog.GetFilterIndex();
    return true;
}

void WxImageProjectPrompt::showError(const std::string& message, const std::string& caption)
{
    WxCommonPrompt(parent).showError(message, caption);
}

bool WxImageProjectPrompt::askYesNo(const std::string& message, const std::string& caption)
{
    return WxCommonPrompt(parent).askYesNo(message, caption);
}

} // namespace GUI
