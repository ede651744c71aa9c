// Drives the image wizard as a person does: its own buttons (Next, Back,
// Cancel), the problem check boxes, Next until the final page. Shared by the
// wizard's own window tests and the main window's.
#pragma once

#include "GUI/wizard/wx/LIWFinalPage.h"
#include "GUI/wizard/wx/LIWMenuPage.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "support/GUITestHarness.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <vector>

namespace WizardDriver
{
/// A click on one of the wizard's own buttons.
inline void press(LumaretImageWizard* wizard, int id)
{
    wxWindow* button = wizard->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    GUITest::pumpEvents();
}

/// Ticks or clears the check box of `problem` on the problem-choice page.
inline void tick(LIWMenuPage* menu, int problem, bool ticked)
{
    wxCheckBox* box = menu->getCheckBox(problem);
    ASSERT_NE(box, nullptr);
    box->SetValue(ticked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(ticked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

/// The pages the wizard shows from the problem-choice page on, pressing
/// Next until the final page.
inline std::vector<wxWizardPage*> walkToTheEnd(LumaretImageWizard* wizard)
{
    std::vector<wxWizardPage*> seen;
    for (int i = 0; i < 6 && wizard->GetCurrentPage() != wizard->getMenuPage()->getFinalPage(); ++i) {
        press(wizard, wxID_FORWARD);
        seen.push_back(wizard->GetCurrentPage());
    }
    return seen;
}
} // namespace WizardDriver
