#pragma once

#include "app/LumaretPrompt.h"

#include <memory>

class wxFileDialog;
class wxWindow;

/// The program's questions and file choosers as the toolkit's modal dialogs
/// over one parent window, which must outlive this object or be reset with
/// `setParent`. The save dialog is made once and kept, so it remembers the
/// folder and the format between saves. GUI thread only.
class WxLumaretPrompt : public LumaretPrompt
{
public:
    explicit WxLumaretPrompt(wxWindow* parent);
    ~WxLumaretPrompt() override;

    void setParent(wxWindow* window);

    Answer askYesNoCancel(const std::string& message, const std::string& caption, bool stayOnTop) override;
    bool chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName) override;
    bool chooseFileToSave(std::string* path, int* filterIndex) override;
    void showError(const std::string& message, const std::string& caption) override;
    bool askYesNo(const std::string& message, const std::string& caption) override;
    bool chooseLayoutFile(const std::string& message, const std::string& initialPath, bool save,
                          std::string* path) override;

private:
    wxWindow* parent;
    std::unique_ptr<wxFileDialog> saveDialog;
};
