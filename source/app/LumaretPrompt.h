#pragma once

#include "GUI/project/ImageProjectPrompt.h"

#include <string>

/// Every question and file chooser of the main window: the image project's
/// (opening, saving, unsaved changes, errors) and the window's own (layout
/// files, confirmations). The program's form shows the toolkit's dialogs
/// (`WxLumaretPrompt`); tests script the answers, so no modal window waits
/// for a person.
class LumaretPrompt : public GUI::ImageProjectPrompt
{
public:
    /// A layout-file chooser starting in the folder of `initialPath` with its
    /// file name; `save` asks for a file to write (confirming an overwrite).
    /// On OK writes the chosen path and returns true.
    /// Explains that the graphics driver failed the start-up check, with the
    /// error text behind a button; returns when the user quits.
    virtual void showCompatibilityFailure(const std::string& errorText)
    {
        showError(errorText, "Compatibility Check Failure");
    }
    virtual bool chooseLayoutFile(const std::string& message, const std::string& initialPath, bool save,
                                  std::string* path) = 0;
};
