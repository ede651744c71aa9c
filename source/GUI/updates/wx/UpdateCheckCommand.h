#pragma once

#include "GUI/common/wx/FrameSeam.h"

#include <functional>
#include <memory>
#include <string>

class wxCommandEvent;
class wxDialog;
class wxFrame;

namespace GUI
{

class CommonPrompt;
class UpdateNewsAndOfferChecker;

/// The Help menu's "Check for Updates" command and its dialog (the update,
/// news and offer panel over an OK button): it asks the program's checker to
/// check now and shows the dialog, made once and hidden when closed. Adds
/// its item between two separators at ranks 100 to 120 of the main frame's
/// Help menu. It also announces a freshly loaded newer version, asking
/// through the frame's prompt. The dialog is a child of `frame`, which
/// outlives this object. GUI thread only.
class UpdateCheckCommand : public FrameSubsystem
{
public:
    /// `beforeCheck` (may be empty) runs before each check, for the frame to
    /// put its other windows out of the way; `othersShown` (may be empty)
    /// hides them (false) while an announcement asks and shows them again
    /// (true).
    UpdateCheckCommand(wxFrame* frame, std::shared_ptr<CommonPrompt> prompt, std::function<void()> beforeCheck,
                       std::function<void(bool)> othersShown = {});

    void contribute(FrameSeam& seam) override;

    /// Throws `Exception` when the program has no update checker.
    void onCheckForUpdates(wxCommandEvent& event);
    wxDialog* getDialog() const { return dialog; }

    /// What the checker told (`UpdateNewsAndOfferListener`): a freshly
    /// loaded newer version (not one from the cache) is announced, asking
    /// whether to open the download page, unless the dialog shows it
    /// already. Throws `Exception` when the checker names no version for this
    /// platform.
    void checkerStatusChanged(UpdateNewsAndOfferChecker* checker, int flags, const std::string& trackingQuery);

private:
    wxFrame* frame;
    std::shared_ptr<CommonPrompt> prompt;
    std::function<void()> beforeCheck;
    std::function<void(bool)> othersShown;
    wxDialog* dialog = nullptr;
};

} // namespace GUI
