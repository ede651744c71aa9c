#pragma once

#include "GUI/wizard/wx/WizardTextWrap.h"

#include <wx/panel.h>

#include <memory>

class CCWTargetRegionInfoWindow;
class wxButton;
class wxFileDialog;
class wxStaticText;

namespace GUI
{
class CMColourEditorPanel;
}

/// The colour-correction page's second step: the target colour, from the
/// colour list of a target-side editor or from a region of another picture.
/// GUI thread only.
class CCWPage2 : public wxPanel
{
public:
    explicit CCWPage2(wxWindow* parent);

    GUI::CMColourEditorPanel* getEditorPanel() const { return editorPanel; }
    wxButton* getSelectImageButton() const { return selectImageButton; }
    /// The open-picture dialog the "Select image" button shows.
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
    GUI::CMColourEditorPanel* editorPanel = nullptr;
    wxButton* selectImageButton = nullptr;
    GUI::WizardTextWrap textWrap{this, 300};
    std::shared_ptr<wxFileDialog> fileDialog;
    CCWTargetRegionInfoWindow* lastInfoWindow = nullptr;
};
