#pragma once

#include "GUI/common/wx/FrameSeam.h"

#include <functional>

class wxCommandEvent;
class wxDialog;
class wxFrame;

namespace GUI
{

/// The Help menu's "Check for Updates" command and its dialog (the update,
/// news and offer panel over an OK button): it asks the program's checker to
/// check now and shows the dialog, made once and hidden when closed. Adds
/// its item between two separators at ranks 100 to 120 of the main frame's
/// Help menu. The dialog is a child of `frame`, which outlives this object.
/// GUI thread only.
class UpdateCheckCommand : public FrameSubsystem
{
public:
    /// `beforeCheck` (may be empty) runs before each check, for the frame to
    /// put its other windows out of the way.
    UpdateCheckCommand(wxFrame* frame, std::function<void()> beforeCheck);

    void contribute(FrameSeam& seam) override;

    /// Throws `Exception` when the program has no update checker.
    void onCheckForUpdates(wxCommandEvent& event);
    wxDialog* getDialog() const { return dialog; }

private:
    wxFrame* frame;
    std::function<void()> beforeCheck;
    wxDialog* dialog = nullptr;
};

} // namespace GUI
