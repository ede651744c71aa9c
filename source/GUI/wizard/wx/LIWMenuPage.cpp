/*
 * Shows a table of problems with example pictures and turns the user's ticks into the sequence of
 * wizard pages that follows. The table is built once, in the constructor, while the following
 * pages are created one per call afterwards. Ticks are kept in the choice object, which the check
 * boxes mirror; asking for the next page reads that object and links the existing pages to match.
 * The final page has to exist before that, and the context reaches only pages already made.
 */
#include "GUI/wizard/wx/LIWMenuPage.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/wizard/wx/ColourCorrectionWizardPage.h"
#include "GUI/wizard/wx/LIWFinalPage.h"
#include "GUI/wizard/wx/LuminanceWizardPage.h"
#include "GUI/wizard/wx/SaturationWizardPage.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <vector>

namespace
{

// One example picture of a row: the file name is relative to the icon folder that the constructor
// puts in front of it.
struct Example
{
    const char* file;
    /// Null: the row's check box tooltip.
    const char* tooltip;
};

// One line of the table. The texts are only marked for translation here and are looked up when the
// controls are made.
struct Row
{
    // Also the index into checkBoxes, so it must stay below PROBLEM_COUNT and differ from row to
    // row.
    int problem;
    const char* label;
    const char* tooltip;
    // The constructor shows the first three at most.
    std::vector<Example> examples;
};

std::vector<Row> menuRows()
{
    return {
        {GUI::WizardProblemChoice::PROBLEM_EXPOSURE,
         wxTRANSLATE("Too dark, bright,\nor faded"),
         wxTRANSLATE("Select this if the photograph looks too dark, bright or faded."),
         {{"too_dark_image.png", wxTRANSLATE("An example image that is too dark, making details hard to see.")},
          {"too_bright_image.png",
           wxTRANSLATE("An example image that is too bright, resulting in the details being washed out.")},
          {"faded_image.png",
           wxTRANSLATE("An example image of a faded image. Faded images may be caused by things such as taking photos "
                       "of distant objects through hazy/misty air.")}}},
        {GUI::WizardProblemChoice::PROBLEM_TINT,
         wxTRANSLATE("Tinted red, blue,\nor any colour"),
         wxTRANSLATE("Select this if the photograph looks too red, blue, or is tinted some other colour"),
         {{"too_red_image.png",
           wxTRANSLATE("An example of an image that is too red. This often happens when photographing indoor "
                       "scenes (depending on the lighting and camera settings).")},
          {"too_blue_image.png",
           wxTRANSLATE("An example of an image that is too blue. This may occur when photographing outdoors, or "
                       "under fluorescent/tungsten lighting. It gives the photo a cold hard look, and the colours "
                       "may appear wrong.")},
          {"tinted_image.png",
           wxTRANSLATE("An example of a tinted image. While being tinted colours other than red or blue is "
                       "uncommon, it can occur due to lighting conditions, colour-bleeding, or other phenomena.")}}},
        {GUI::WizardProblemChoice::PROBLEM_DULL,
         wxTRANSLATE("Colours are dull\nor too saturated"),
         wxTRANSLATE("Select this if the colours look either dull (i.e., washed out), or too saturated. This may "
                     "be caused by camera settings, or foggy/dusty/smoky conditions."),
         {{"dull_image.png", wxTRANSLATE("An example of a dull image.")},
          {"supersaturated_image.png",
           wxTRANSLATE("An example of an over saturated image. Such images look unnatural because the colours "
                       "are too intense.")}}},
        {GUI::WizardProblemChoice::PROBLEM_NOT_SURE,
         wxTRANSLATE("Not sure"),
         wxTRANSLATE("Select this if the colours look wrong but you don't know why"),
         {{"not_sure_image.png", nullptr}}},
    };
}

} // namespace

LIWMenuPage::LIWMenuPage(wxWizard* parent, wxWizardPage* previous, const GUI::CCWTargetColourEditorFactory& editors)
    : wxWizardPage(parent), previous(previous), wizard(parent), editors(editors)
{
    const wxFont font = GUI::wizardFont(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    introText = _("Have a look at your photograph/image, and select all items from the following list that apply:");
    introCtrl = GUI::makeWizardText(this, introText, font);
    sizer->Add(introCtrl, 0, wxEXPAND | wxALL, 5);

    // Four columns: the check box and up to three pictures.
    auto* grid = new wxFlexGridSizer(4, 5, 3);
    std::size_t pictureIndex = 0;
    for (const Row& row : menuRows()) {
        auto* box = new wxCheckBox(this, wxID_ANY, wxGetTranslation(row.label));
        box->SetToolTip(wxGetTranslation(row.tooltip));
        // The problem number is captured by value because the row is gone once the loop over the
        // temporary table ends.
        box->Bind(wxEVT_CHECKBOX, [this, problem = row.problem](wxCommandEvent&) { onCheckBox(problem); });
        checkBoxes[static_cast<std::size_t>(row.problem)] = box;
        grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        for (std::size_t i = 0; i < 3; ++i) {
            // Short rows are filled up with empty cells, or the next row's check box would slip
            // into this one. The "Not sure" row has one picture and so gets two spacers.
            if (i >= row.examples.size()) {
                grid->AddSpacer(0);
                continue;
            }
            const Example& example = row.examples[i];
            auto* picture =
                new wxStaticBitmap(this, wxID_ANY, GUI::loadDataBitmap(wxString("icons/64x48/") + example.file));
            picture->SetToolTip(wxGetTranslation(example.tooltip ? example.tooltip : row.tooltip));
            // The rows hold 3 + 3 + 2 + 1 = 9 pictures, exactly the size of the array; at() throws
            // if a picture is added to the table without enlarging it.
            pictures.at(pictureIndex++) = picture;
            grid->Add(picture, 0, wxALIGN_CENTER_VERTICAL);
        }
    }
    sizer->Add(grid, 0, wxALL, 5);
    sizer->AddStretchSpacer(1);
    SetSizer(sizer);

    textWrap.add(introCtrl, [this] { return introText; });
    textWrap.watch(introCtrl);
}

bool LIWMenuPage::makeNextPage()
{
    // The else-if chain creates one page per call at most, and the null pointers record how far
    // the building has come.
    if (!luminancePage)
        luminancePage = new GUI::LuminanceWizardPage(wizard);
    else if (!colourCorrectionPage)
        colourCorrectionPage = new GUI::ColourCorrectionWizardPage(wizard, editors);
    else if (!saturationPage)
        saturationPage = new GUI::SaturationWizardPage(wizard);
    else if (!finalPage)
        finalPage = new LIWFinalPage(wizard);
    // The fourth call makes the final page and already returns true; later calls create nothing
    // and return true again.
    return finalPage != nullptr;
}

wxWizardPage* LIWMenuPage::GetPrev() const
{
    return previous;
}

// Although const, this rewrites the links of the pages in the chain, so a changed tick takes
// effect the next time the wizard asks. Pages left out keep their old links, but no page of the
// new chain leads to them.
wxWizardPage* LIWMenuPage::GetNext() const
{
    // Tells the choice which correction pages exist. The final page is not among these flags, so
    // it must have been made: a null entry would be dereferenced when the links are set.
    const std::vector<GUI::WizardProblemChoice::Page> chain =
        choice.chain({luminancePage != nullptr, colourCorrectionPage != nullptr, saturationPage != nullptr});
    std::vector<wxWizardPageSimple*> pages;
    for (GUI::WizardProblemChoice::Page page : chain)
        switch (page) {
        case GUI::WizardProblemChoice::PAGE_EXPOSURE:
            pages.push_back(luminancePage);
            break;
        case GUI::WizardProblemChoice::PAGE_COLOUR_CORRECTION:
            pages.push_back(colourCorrectionPage);
            break;
        case GUI::WizardProblemChoice::PAGE_SATURATION:
            pages.push_back(saturationPage);
            break;
        case GUI::WizardProblemChoice::PAGE_FINAL:
            pages.push_back(finalPage);
            break;
        }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // With exposure and final in the chain, the luminance page gets this page as previous and
        // the final page as next; the final page gets the luminance page as previous and null as
        // next, which makes the wizard offer Finish there.
        pages[i]->SetPrev(i == 0 ? const_cast<LIWMenuPage*>(this) : static_cast<wxWizardPage*>(pages[i - 1]));
        pages[i]->SetNext(i + 1 < pages.size() ? pages[i + 1] : nullptr);
    }
    // Relies on the chain holding at least one page, as front() is undefined on an empty vector.
    return pages.front();
}

// A page made after this call does not receive the context, so the call belongs after
// makeNextPage() has returned true.
void LIWMenuPage::setWizardContext(const GUI::WizardContext& context)
{
    if (luminancePage)
        luminancePage->setWizardContext(context);
    if (colourCorrectionPage)
        colourCorrectionPage->setWizardContext(context);
    if (saturationPage)
        saturationPage->setWizardContext(context);
}

void LIWMenuPage::onCheckBox(int problem)
{
    wxCheckBox* clicked = checkBoxes[static_cast<std::size_t>(problem)];
    choice.setTicked(problem, clicked->GetValue());
    // Writes the state of the choice back to every box, so that the boxes match it even where one
    // click affects other ticks. SetValue() sends no check box event, so this does not call the
    // handler again. Problems without a row have a null box and are skipped.
    for (int i = 0; i < GUI::WizardProblemChoice::PROBLEM_COUNT; ++i)
        if (wxCheckBox* box = checkBoxes[static_cast<std::size_t>(i)])
            box->SetValue(choice.isTicked(i));
}
