#include "GUI/wizard/wx/ColourCorrectionWizardPage.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "GUI/colourmapping/ColourMappingPanelModel.h"
#include "GUI/colourmapping/ColourMappingRowList.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/wx/CCWSubPageContainer.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace GUI
{

ColourCorrectionWizardPage::ColourCorrectionWizardPage(wxWizard* parent, const CCWTargetColourEditorFactory& editors)
    : wxWizardPageSimple(parent, nullptr, nullptr, loadDataBitmap("images/ColourCorrectionWizardPage.png")),
      undo(globalUndoStack)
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
    container = new CCWSubPageContainer(this, editors);
    sizer->Add(container, 1, wxEXPAND);
    SetSizer(sizer);

    if (parent) {
        parent->Bind(wxEVT_WIZARD_PAGE_CHANGED, &ColourCorrectionWizardPage::onPageChanged, this);
        parent->Bind(wxEVT_WIZARD_PAGE_CHANGING, &ColourCorrectionWizardPage::onPageChanging, this);
        parent->Bind(wxEVT_WIZARD_CANCEL, &ColourCorrectionWizardPage::onCancel, this);
        parent->Bind(wxEVT_WIZARD_FINISHED, &ColourCorrectionWizardPage::onFinished, this);
    }
}

ColourCorrectionWizardPage::~ColourCorrectionWizardPage()
{
    if (wxWindow* wizard = GetParent()) {
        wizard->Unbind(wxEVT_WIZARD_PAGE_CHANGED, &ColourCorrectionWizardPage::onPageChanged, this);
        wizard->Unbind(wxEVT_WIZARD_PAGE_CHANGING, &ColourCorrectionWizardPage::onPageChanging, this);
        wizard->Unbind(wxEVT_WIZARD_CANCEL, &ColourCorrectionWizardPage::onCancel, this);
        wizard->Unbind(wxEVT_WIZARD_FINISHED, &ColourCorrectionWizardPage::onFinished, this);
    }
}

void ColourCorrectionWizardPage::setWizardContext(const WizardContext& theContext)
{
    context = theContext;
}

void ColourCorrectionWizardPage::onPageChanged(wxWizardEvent& event)
{
    event.Skip();
    // A second report of the same showing must not open a second visit.
    if (event.GetPage() != this || undo.isOpen())
        return;
    undo.enter(_("Colour Adjust Wizard").utf8_string(), [this] {
        if (container->getColourMapping() || !context.mappings)
            return false;
        auto mapping = std::make_shared<ColourMapping>();
        context.mappings->addColourMapping(mapping, true);
        container->setColourMapping(mapping);
        return true;
    });
    // The main window's region picking works on the selected row: selecting
    // the page's mapping is the page's tool on the picture.
    const int row = mappingRow();
    if (row >= 0 && context.mappingPanel)
        context.mappingPanel->selectRow(row);
}

int ColourCorrectionWizardPage::mappingRow() const
{
    const std::shared_ptr<ColourMapping> mapping = container->getColourMapping();
    if (!mapping || !context.mappings)
        return -1;
    for (int row = 0; row < context.mappings->getRowCount(); ++row) {
        const auto node = context.mappings->getColourMapping(row);
        if (node && node->mapping == mapping)
            return row;
    }
    return -1;
}

bool ColourCorrectionWizardPage::isMappingUnused() const
{
    const std::shared_ptr<ColourMapping> mapping = container->getColourMapping();
    return mapping && !mapping->isSourceValid() && !mapping->isTargetValid() && !mapping->getSourceImage() &&
           !mapping->getTargetImage();
}

bool ColourCorrectionWizardPage::isMappingIncomplete() const
{
    const std::shared_ptr<ColourMapping> mapping = container->getColourMapping();
    return mapping && !(mapping->isSourceValid() && mapping->isTargetValid());
}

void ColourCorrectionWizardPage::releaseTool()
{
    // A drag on the picture must not reach the page's mapping once the page
    // is gone; a row the user selected meanwhile stays selected.
    const int row = mappingRow();
    if (row >= 0 && context.mappingPanel && context.mappingPanel->getSelectedRow() == row)
        context.mappingPanel->selectRow(-1);
}

void ColourCorrectionWizardPage::onPageChanging(wxWizardEvent& event)
{
    event.Skip();
    if (event.GetPage() != this)
        return;
    releaseTool();
    // Going on without having used the mapping takes its adding back, so a
    // wizard that changed nothing leaves nothing; going back keeps it for
    // the next visit.
    if (undo.leave(event.GetDirection() && isMappingUnused()))
        container->setColourMapping(nullptr);
}

void ColourCorrectionWizardPage::onCancel(wxWizardEvent& event)
{
    event.Skip();
    if (undo.isOpen())
        releaseTool();
    undo.leave(true);
    container->setColourMapping(nullptr);
}

void ColourCorrectionWizardPage::onFinished(wxWizardEvent& event)
{
    event.Skip();
    // A mapping the wizard ends with that lacks its target (or its reference
    // area) changes nothing in the picture: it goes, with its rectangle.
    // Its visits are taken back when nothing was recorded after them, so a
    // wizard that changed nothing leaves no step and no unsaved change;
    // otherwise its removal is one more step of the run.
    if (isMappingIncomplete() && !undo.takeBackVisits() && !undo.takeBackUnusedMapping()) {
        const int row = mappingRow();
        if (row >= 0 && context.mappings)
            context.mappings->removeColourMapping(row, true);
    }
    container->setColourMapping(nullptr);
}

} // namespace GUI
