#pragma once

#include "GUI/project/ImageProjectPrompt.h"

#include <memory>

class wxFileDialog;
class wxWindow;

namespace GUI
{

/// A new save dialog over `parent`: "Please choose the image file to save
/// to", no default folder or file, the save formats' wildcard with JPEG
/// selected, the overwrite prompt, name "filedlg". The caller owns it.
std::unique_ptr<wxFileDialog> createSaveImageFileDialog(wxWindow* parent);

/// The image project's questions and file choosers as the toolkit's message
/// box and file dialogs. Each dialog is made at its first use, over the parent
/// given at construction, and kept for the prompt's life, so it remembers the
/// folder and the filter between uses (made with the main window, the two
/// file choosers took a fifth of a second of its start). GUI thread only; the
/// parent must outlive the prompt.
class WxImageProjectPrompt : public ImageProjectPrompt
{
public:
    explicit WxImageProjectPrompt(wxWindow* parent);
    ~WxImageProjectPrompt() override;

    Answer askYesNoCancel(const std::string& message, const std::string& caption, bool stayOnTop) override;
    bool chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName) override;
    bool chooseFileToSave(const std::string& suggestedName, std::string* path, int* filterIndex) override;
    void showError(const std::string& message, const std::string& caption) override;
    bool askYesNo(const std::string& message, const std::string& caption) override;

private:
    wxFileDialog& getOpenDialog();
    wxFileDialog& getSaveDialog();

    wxWindow* parent;
    std::unique_ptr<wxFileDialog> openDialog;
    std::unique_ptr<wxFileDialog> saveDialog;
};

} // namespace GUI
