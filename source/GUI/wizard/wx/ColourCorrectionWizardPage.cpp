#include "GUI/wizard/wx/ColourCorrectionWizardPage.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/undo/UndoStack.h"
#include "GUI/wizard/wx/CCWSubPageContainer.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace GUI
{

ColourCorrectionWizardPage::ColourCorrectionWizardPage(wxWizard* parent)
    : wxWizardPageSimple(parent, nullptr, nullptr, loadWizardPicture("images/ColourCorrectionWizardPage.png"))
{
    titleText = _("Colour Adjust");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    title = makeWizardText(this, titleText, wizardFont(this, 2, true));
    header->Add(title, 0, wxEXPAND | wxALL, 5);
    header->AddStretchSpacer(1);
    helpButton = makeWizardHelpButton(this, _("Show help for this wizard page"), "ColourCorrectionWizard.html");
    header->Add(helpButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(header, 0, wxEXPAND);
    container = new CCWSubPageContainer(this);
    sizer->Add(container, 1, wxEXPAND);
    SetSizer(sizer);

    if (parent)
    {
        parent->Bind(wxEVT_WIZARD_PAGE_CHANGED, &ColourCorrectionWizardPage::onPageChanged, this);
        parent->Bind(wxEVT_WIZARD_PAGE_CHANGING, &ColourCorrectionWizardPage::onPageChanging, this);
        parent->Bind(wxEVT_WIZARD_CANCEL, &ColourCorrectionWizardPage::onCancel, this);
        parent->Bind(wxEVT_WIZARD_FINISHED, &ColourCorrectionWizardPage::onFinished, this);
    }
}

ColourCorrectionWizardPage::~ColourCorrectionWizardPage()
{
    if (wxWindow* wizard = GetParent())
    {
        wizard->Unbind(wxEVT_WIZARD_PAGE_CHANGED, &ColourCorrectionWizardPage::onPageChanged, this);
        wizard->Unbind(wxEVT_WIZARD_PAGE_CHANGING, &ColourCorrectionWizardPage::onPageChanging, this);
        wizard->Unbind(wxEVT_WIZARD_CANCEL, &ColourCorrectionWizardPage::onCancel, this);
        wizard->Unbind(wxEVT_WIZARD_FINISHED, &ColourCorrectionWizardPage::onFinished, this);
    }
}

void ColourCorrectionWizardPage::setWizardContext(std::shared_ptr<ImageProject> theProject,
                                                  BasicColourAdjustPanel* theColourAdjustPanel,
                                                  ColourMappingPanel* theColourMappingPanel,
                                                  ImageDisplayPanel* theDisplayPanel)
{
    project = std::move(theProject);
    colourAdjustPanel = theColourAdjustPanel;
    colourMappingPanel = theColourMappingPanel;
    displayPanel = theDisplayPanel;
}

void ColourCorrectionWizardPage::onPageChanged(wxWizardEvent& event)
{
    event.Skip();
    // A second report of the same showing must not nest a second pair.
    if (event.GetPage() != this || outerStack)
        return;
    const std::string name = _("Colour Adjust Wizard").utf8_string();
    outerStack = std::make_shared<UndoStack>(name);
    innerStack = std::make_shared<UndoStack>(name);
    globalUndoStack.pushSubStack(outerStack);
    if (!container->getColourMapping() && colourMappingPanel)
    {
        auto mapping = std::make_shared<ColourMapping>();
        ColourMappingListCtrl* list = colourMappingPanel->getList();
        const int row = list->addColourMapping(mapping, true);
        colourMappingPanel->selectRow(row);
        container->setColourMapping(mapping);
    }
    globalUndoStack.pushSubStack(innerStack);
}

void ColourCorrectionWizardPage::onPageChanging(wxWizardEvent& event)
{
    event.Skip();
    if (event.GetPage() == this)
        popStacks();
}

void ColourCorrectionWizardPage::popStacks()
{
    if (innerStack)
    {
        globalUndoStack.popSubStack();
        innerStack.reset();
    }
    if (outerStack)
    {
        globalUndoStack.popSubStack();
        outerStack.reset();
    }
}

void ColourCorrectionWizardPage::onCancel(wxWizardEvent& event)
{
    event.Skip();
    if (innerStack)
    {
        globalUndoStack.popSubStack();
        // Nothing edited on this visit: take back the mapping it added.
        if (!innerStack->canUndo() && outerStack)
            outerStack->undoLastAction();
        innerStack.reset();
    }
    if (outerStack)
    {
        globalUndoStack.popSubStack();
        outerStack.reset();
    }
    container->setColourMapping(nullptr);
}

void ColourCorrectionWizardPage::onFinished(wxWizardEvent& event)
{
    event.Skip();
    container->setColourMapping(nullptr);
}

} // namespace GUI
