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
    wizard = new LumaretImageWizard(frame, colourEditors);
    wizard->Bind(wxEVT_WIZARD_FINISHED, &ImageWizardSubsystem::onEnded, this, wizard->GetId());
    wizard->Bind(wxEVT_WIZARD_CANCEL, &ImageWizardSubsystem::onEnded, this, wizard->GetId());
    // The wizard drives the panes' models, not the panes.
    WizardContext context;
    context.project = project;
    if (findModels)
        findModels(context);
    context.display = display;
    wizard->runWizard(context);
}

void ImageWizardSubsystem::releaseImage()
{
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
    if (wizard)
        wizard->Show(shown);
}

void ImageWizardSubsystem::frameClosing()
{
    // The wizard's pages use the panes' models, which go with the frame's
    // children: it goes first, at once.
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
