#pragma once

#include "app/LumaretPrompt.h"

#include <memory>

class wxWindow;

namespace GUI
{
class WxImageProjectPrompt;
}

/// The program's questions and file choosers as the toolkit's modal dialogs
/// over one parent window, which must outlive this object or be reset with
/// `setParent`. The image project's questions are those of
/// `WxImageProjectPrompt`, made anew for each parent (its dialogs remember
/// the folder and format between uses). GUI thread only.
class WxLumaretPrompt : public LumaretPrompt
{
public:
    explicit WxLumaretPrompt(wxWindow* parent);
    ~WxLumaretPrompt() override;

    void setParent(wxWindow* window);

    Answer askYesNoCancel(const std::string& message, const std::string& caption, bool stayOnTop) override;
    bool chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName) override;
    bool chooseFileToSave(const std::string& suggestedName, std::string* path, int* filterIndex) override;
    void showError(const std::string& message, const std::string& caption) override;
    /// The compatibility-failure dialog, modal over the parent.
    void showCompatibilityFailure(const std::string& errorText) override;
    bool askYesNo(const std::string& message, const std::string& caption) override;
    bool chooseLayoutFile(const std::string& message, const std::string& initialPath, bool save,
                          std::string* path) override;

private:
    wxWindow* parent;
    std::unique_ptr<GUI::WxImageProjectPrompt> projectPrompt;
};
