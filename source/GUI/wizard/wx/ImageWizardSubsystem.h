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
/// image once it is shown, goes out of the way of the frame's dialogs, lets
/// go when the image goes (its undo sub-stack closed at once, the window
/// destroyed in idle time), takes its sub-stack up again after an operation
/// that kept the image, and is destroyed when it ends or the frame goes.
/// It adds nothing to the menus. The colour models it works on belong to
/// other panes: `findModels` fills them into the context at each start.
/// GUI thread only.
class ImageWizardSubsystem : public FrameSubsystem
{
public:
    using ModelFinder = std::function<void(WizardContext&)>;

    ImageWizardSubsystem(CCWTargetColourEditorFactory colourEditors, ModelFinder findModels);

    void contribute(FrameSeam&) override {}
    void attach(const FrameParts& parts) override;
    void imageReady() override;
    void releaseImage() override;
    void editsResumed() override;
    void showFloatingWindows(bool shown) override;
    void frameClosing() override;

    /// The wizard of the open image, from its start until it ends or is let
    /// go; null otherwise.
    LumaretImageWizard* getWizard() const { return wizard; }

private:
    void onEnded(wxWizardEvent& event);

    CCWTargetColourEditorFactory colourEditors;
    ModelFinder findModels;
    wxWindow* frame = nullptr;
    /// Not held: the frame lets its project go before its subsystems.
    std::weak_ptr<ImageProject> project;
    ImageDisplayPanel* display = nullptr;
    LumaretImageWizard* wizard = nullptr;
};

} // namespace GUI
