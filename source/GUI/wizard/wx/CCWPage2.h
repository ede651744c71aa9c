#pragma once

#include "GUI/wizard/wx/CCWTargetColourEditor.h"
#include "GUI/wizard/wx/WizardTextWrap.h"

#include <wx/panel.h>

#include <memory>

class CCWTargetRegionInfoWindow;
class wxButton;
class wxFileDialog;
class wxStaticText;

/// The colour-correction page's second step: the target colour, from the
/// colour list of a target-side editor (made by `editors`) or from a region
/// of another picture, which the editor then offers. GUI thread only.
class CCWPage2 : public wxPanel
{
public:
    CCWPage2(wxWindow* parent, const GUI::CCWTargetColourEditorFactory& editors);

    /// Null when the wizard was made without an editor factory.
    GUI::CCWTargetColourEditor* getEditor() const { return editor.get(); }
    wxButton* getSelectImageButton() const { return selectImageButton; }
    /// The open-picture dialog the "Select image" button shows, made at its
    /// first press; null before.
    wxFileDialog* getFileDialog() const { return fileDialog.get(); }
    /// The information window of the latest successful load (it may have
    /// destroyed itself since; compare with the live top-level windows).
    CCWTargetRegionInfoWindow* getLastInfoWindow() const { return lastInfoWindow; }

private:
    void onSelectImage();

    wxString text1;
    wxString text2;
    wxStaticText* text1Ctrl = nullptr;
    wxStaticText* text2Ctrl = nullptr;
    std::unique_ptr<GUI::CCWTargetColourEditor> editor;
    wxButton* selectImageButton = nullptr;
    GUI::WizardTextWrap textWrap{this, 300};
    std::shared_ptr<wxFileDialog> fileDialog;
    CCWTargetRegionInfoWindow* lastInfoWindow = nullptr;
};
