#include "GUI/wizard/wx/ImageWizardSubsystem.h"

#include "GUI/wizard/wx/LumaretImageWizard.h"

#include <wx/frame.h>

namespace GUI
{

ImageWizardSubsystem::ImageWizardSubsystem(CCWTargetColourEditorFactory theColourEditors, ModelFinder theFindModels)
    : colourEditors(std::move(theColourEditors)), findModels(std::move(theFindModels))
{}

void ImageWizardSubsystem::attach(const FrameParts& parts)
{
    frame = parts.frame;
    project = parts.project;
    display = parts.display;
}

void ImageWizardSubsystem::imageReady()
{
    destroyWizard();
    wizardDue = true;
}

bool ImageWizardSubsystem::idleStep()
{
    if (wizardDue) {
        wizardDue = false;
        wizard = new LumaretImageWizard(frame, colourEditors);
        wizard->Bind(wxEVT_WIZARD_FINISHED, &ImageWizardSubsystem::onEnded, this, wizard->GetId());
        wizard->Bind(wxEVT_WIZARD_CANCEL, &ImageWizardSubsystem::onEnded, this, wizard->GetId());
        return true;
    }
    if (!wizard || wizard->isRunning())
        return false;
    if (!wizard->buildNextPage())
        return true;
    // Built: it starts once no dialog of the frame has the floating windows
    // out of its way.
    if (floatingHidden)
        return false;
    // The wizard drives the panes' models, not the panes.
    WizardContext context;
    context.project = project;
    if (findModels)
        findModels(context);
    context.display = display;
    wizard->runWizard(context);
    return true;
}

LumaretImageWizard* ImageWizardSubsystem::getWizard() const
{
    return wizard && wizard->isRunning() ? wizard : nullptr;
}

void ImageWizardSubsystem::releaseImage()
{
    destroyWizard();
    // An open puts the floating windows aside and then lets the old image
    // go: the next image's wizard has nothing of that to wait for.
    floatingHidden = false;
}

void ImageWizardSubsystem::destroyWizard()
{
    wizardDue = false;
    if (!wizard)
        return;
    wizard->drop();
    wizard->Destroy();
    wizard = nullptr;
}

void ImageWizardSubsystem::editsResumed()
{
    if (wizard)
        wizard->resumeUndo();
}

void ImageWizardSubsystem::showFloatingWindows(bool shown)
{
    floatingHidden = !shown;
    // One still being built shows itself when it starts.
    if (wizard && wizard->isRunning())
        wizard->Show(shown);
}

void ImageWizardSubsystem::frameClosing()
{
    // The wizard's pages use the panes' models, which go with the frame's
    // children: it goes first, at once.
    wizardDue = false;
    if (!wizard)
        return;
    wizard->drop();
    delete wizard;
    wizard = nullptr;
}

void ImageWizardSubsystem::onEnded(wxWizardEvent& event)
{
    if (wizard)
        wizard->Destroy();
    wizard = nullptr;
    event.Skip();
}

} // namespace GUI
