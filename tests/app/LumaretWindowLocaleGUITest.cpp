// Numbers typed as a person with a German desktop types them: with a decimal
// comma, key by key through the X server (XTest), into every kind of field of
// the program that takes a decimal number, and with a point as well.
//
// The program does not take its locale from the environment (the toolkit
// leaves the process in the C locale, and the program shows numbers with a
// point); what the environment names is read only for the separator a person
// may type. Setting LC_ALL here is therefore what starting the program under
// LANG=de_DE.UTF-8 does. scripts/setup makes the German locale.

#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingListModel.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/common/DecimalText.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/geometry/wx/ImageToolBar.h"
#include "GUI/geometry/wx/ScaleCropRotateDialog.h"
#include "GUI/project/ImageProject.h"
#include "GUI/wizard/wx/LIWMenuPage.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "GUI/wizard/wx/LuminanceWizardPage.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{

wxString writeLocalePhoto()
{
    wxImage image(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(60 + x / 2), static_cast<unsigned char>(70 + y / 2), 110);
    const wxString path = wxFileName::CreateTempFileName("lumaret-locale") + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

class GermanLocaleFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("LC_ALL");
        hadLcAll = old != nullptr;
        if (hadLcAll)
            oldLcAll = old;
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
        ASSERT_EQ(GUI::DecimalText::userSeparator(), ",") << "the de_DE.UTF-8 locale is missing: run scripts/setup";
        TestSupport::MainWindowFixture::SetUp();
        openWindowWithPhoto(writeLocalePhoto());
    }

    void TearDown() override
    {
        TestSupport::MainWindowFixture::TearDown();
        if (hadLcAll)
            ::setenv("LC_ALL", oldLcAll.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

    /// Gives `field` the keyboard focus, as a click on it would, with all
    /// it holds selected, then types `typed` key by key and presses Enter.
    void typeAndEnter(wxWindow* field, const char* typed)
    {
        wxWindow* top = wxGetTopLevelParent(field);
        top->Raise();
        field->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([field] { return wxWindow::FindFocus() == field; }));
        if (auto* text = dynamic_cast<wxTextCtrl*>(field))
            text->SelectAll();
        else if (auto* combo = dynamic_cast<wxComboBox*>(field))
            combo->SelectAll();
        else if (auto* spin = dynamic_cast<wxSpinCtrlDouble*>(field))
            spin->SetSelection(-1, -1);
        wxUIActionSimulator input;
        input.Text(typed);
        input.Char(WXK_RETURN);
    }

    bool hadLcAll = false;
    std::string oldLcAll;
};

TEST_F(GermanLocaleFixture, EveryDecimalFieldTakesACommaAndAPoint)
{
    constexpr double kPi = 3.14159265358979323846;
    GUI::BasicColourAdjustPanel* panel = window->getColourAdjustPanel();
    std::shared_ptr<GUI::ColourMapping> mapping;
    struct Field
    {
        const char* name;
        /// Makes the field reachable as a person would and returns it.
        std::function<wxWindow*()> reach;
        const char* typed;
        double expected;
        std::function<double()> value;
    };
    const Field fields[] = {
        {"the wizard's black level",
         [&]() -> wxWindow* {
             LumaretImageWizard* wizard = window->getImageWizard();
             for (int step = 0; step < 2; ++step) {
                 wxCommandEvent next(wxEVT_BUTTON, wxID_FORWARD);
                 next.SetEventObject(wizard->FindWindow(wxID_FORWARD));
                 wizard->FindWindow(wxID_FORWARD)->GetEventHandler()->ProcessEvent(next);
                 GUITest::pumpEvents();
             }
             return wizard->getMenuPage()->getLuminancePage()->getSpinCtrl(false)->GetTextCtrl();
         },
         "0,1", 0.1, [&] { return window->getImageWizard()->getMenuPage()->getLuminancePage()->getBlackLevel(); }},
        {"Contrast",
         [&]() -> wxWindow* {
             dismissWizard();
             return panel->getSpinCtrl(GUI::BCA_CONTRAST)->GetTextCtrl();
         },
         "1,5", 1.5, [&] { return static_cast<double>(panel->getModel().getValue(GUI::BCA_CONTRAST)); }},
        {"Exposure, with a point", [&]() -> wxWindow* { return panel->getSpinCtrl(GUI::BCA_EXPOSURE)->GetTextCtrl(); },
         "1.25", 1.25, [&] { return static_cast<double>(panel->getModel().getValue(GUI::BCA_EXPOSURE)); }},
        {"the zoom percentage", [&]() -> wxWindow* { return window->getZoomToolBar()->getComboBox(); }, "150,5", 1.505,
         [&] { return window->getDisplayPanel()->getZoom(); }},
        {"the scale percentage",
         [&]() -> wxWindow* {
             GUI::ImageToolBar* tools = window->getImageToolBar();
             GUITest::clickTool(tools, tools->getScaleToolId());
             EXPECT_TRUE(GUITest::waitFor([tools] { return tools->getDialog()->IsShownOnScreen(); }));
             return tools->getDialog()->getScaleSpin()->GetTextCtrl();
         },
         "120,5", 1.205, [&] { return window->getProject()->getScale(); }},
        {"the angle",
         [&]() -> wxWindow* { return window->getImageToolBar()->getDialog()->getAngleSpin()->GetTextCtrl(); }, "12,5",
         12.5, [&] { return window->getProject()->getRotation() * 180.0 / kPi; }},
        {"a colour mapping's weight",
         [&]() -> wxWindow* {
             window->getImageToolBar()->getDialog()->Close();
             GUI::ColourMappingListCtrl* list = window->getColourMappingPanel()->getList();
             mapping = std::make_shared<GUI::ColourMapping>();
             mapping->setSourceColour(Eigen::Vector3f(0.2f, 0.2f, 0.2f), std::nullopt, 1, true);
             mapping->setTargetColour(Eigen::Vector3f(0.4f, 0.4f, 0.4f), std::nullopt, 1, true);
             list->addColourMapping(mapping, true);
             // The row selected, a click on its weight opens the field in place.
             list->Select(list->getModel()->GetItem(0));
             list->EditItem(list->getModel()->GetItem(0), list->GetColumn(1));
             EXPECT_TRUE(GUITest::waitFor([list] { return list->getWeightEditor() != nullptr; }));
             return list->getWeightEditor();
         },
         "0,5", 0.5, [&] { return mapping ? mapping->getWeight() : -1.0; }},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        wxWindow* target = field.reach();
        ASSERT_NE(target, nullptr);
        ASSERT_NO_FATAL_FAILURE(typeAndEnter(target, field.typed));
        EXPECT_TRUE(GUITest::waitFor([&] { return std::fabs(field.value() - field.expected) < 1e-6; }, 3000))
            << "typed \"" << field.typed << "\", the value is " << field.value();
    }
}

} // namespace
