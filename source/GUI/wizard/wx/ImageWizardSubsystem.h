#pragma once

#include "GUI/common/wx/FrameSeam.h"
#include "GUI/wizard/WizardContext.h"
#include "GUI/wizard/wx/CCWTargetColourEditor.h"

#include <functional>
#include <memory>

class LumaretImageWizard;
class wxWizardEvent;

namespace GUI
{

/// The image wizard as a part of the main frame: a new wizard meets every
/// image once it is shown, built a page a turn in the main loop's idle time
/// and then started, so that the turn that shows the picture does not also
/// build a window of many controls; it goes out of the way of the frame's
/// dialogs (and waits for them to start), lets go when the image goes (its
/// undo sub-stack closed at once, the window destroyed in idle time), takes
/// its sub-stack up again after an operation that kept the image, and is
/// destroyed when it ends or the frame goes. It adds nothing to the menus.
/// The colour models it works on belong to other panes: `findModels` fills
/// them into the context at each start. GUI thread only.
class ImageWizardSubsystem : public FrameSubsystem
{
public:
    using ModelFinder = std::function<void(WizardContext&)>;

    ImageWizardSubsystem(CCWTargetColourEditorFactory colourEditors, ModelFinder findModels);

    void contribute(FrameSeam&) override {}
    void attach(const FrameParts& parts) override;
    void imageReady() override;
    bool idleStep() override;
    void releaseImage() override;
    void editsResumed() override;
    void showFloatingWindows(bool shown) override;
    void frameClosing() override;

    /// The wizard of the open image, from its start (once built) until it
    /// ends or is let go; null otherwise.
    LumaretImageWizard* getWizard() const;

private:
    void onEnded(wxWizardEvent& event);
    /// Lets the wizard go, built or not.
    void destroyWizard();

    CCWTargetColourEditorFactory colourEditors;
    ModelFinder findModels;
    wxWindow* frame = nullptr;
    /// Not held: the frame lets its project go before its subsystems.
    std::weak_ptr<ImageProject> project;
    ImageDisplayPanel* display = nullptr;
    LumaretImageWizard* wizard = nullptr;
    /// An image is ready and its wizard not made yet.
    bool wizardDue = false;
    /// The frame's floating windows are out of the way of a dialog.
    bool floatingHidden = false;
};

} // namespace GUI
