#include "GUI/wizard/wx/LIWWelcomePage.h"

#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

LIWWelcomePage::LIWWelcomePage(wxWizard* parent) : wxWizardPageSimple(parent), wizard(parent)
{
    text = _("This wizard can help you to make a start with enhancing your photograph.\n\nPress \"Next\" to "
             "begin.\n\nPress \"Cancel\" if you wish to work on the image directly, without help.");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    textCtrl = GUI::makeWizardText(this, text, GUI::wizardFont(this));
    sizer->Add(textCtrl, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);

    textCtrl->Bind(wxEVT_SIZE, &LIWWelcomePage::onTextSize, this);
    timer.SetOwner(this);
    Bind(wxEVT_TIMER, &LIWWelcomePage::onTimer, this);
    if (wizard)
        wizard->Bind(wxEVT_WIZARD_PAGE_CHANGING, &LIWWelcomePage::onPageChanging, this);
    stopWatch.Start();
}

LIWWelcomePage::~LIWWelcomePage()
{
    timer.Stop();
    if (wizard)
        wizard->Unbind(wxEVT_WIZARD_PAGE_CHANGING, &LIWWelcomePage::onPageChanging, this);
}

void LIWWelcomePage::onPageChanging(wxWizardEvent& event)
{
    if (event.GetPage() != this) {
        event.Skip();
        return;
    }
    // To the corner of the main window's content: the top-left corner of
    // the screen would put the wizard, which stays on top, over the main
    // window's menus.
    wxWindow* window = GUI::getBaseWindow(this);
    if (!window)
        return;
    wxWindow* mainWindow = window->GetParent();
    startSlide(mainWindow ? GUI::placeOverContent(mainWindow, window->GetSize(), GUI::CP_CORNER) : wxPoint(0, 0));
}

void LIWWelcomePage::startSlide(const wxPoint& target)
{
    wxWindow* window = GUI::getBaseWindow(this);
    if (!window)
        return;
    slidingWindow = window;
    const wxPoint from = window->GetPosition();
    slide.start({from.x, from.y}, {target.x, target.y}, stopWatch.TimeInMicro().GetValue() / 1000);
    timer.StartOnce(GUI::WindowSlide::kFirstDelayMs);
}

void LIWWelcomePage::onTimer(wxTimerEvent&)
{
    const GUI::WindowSlide::Step step = slide.tick(stopWatch.TimeInMicro().GetValue() / 1000);
    if (step.startPeriodic)
        timer.Start(GUI::WindowSlide::kTickPeriodMs, wxTIMER_CONTINUOUS);
    if (step.move && slidingWindow)
        slidingWindow->Move(step.position.x, step.position.y);
    if (step.stop)
        timer.Stop();
}

void LIWWelcomePage::onTextSize(wxSizeEvent& event)
{
    Freeze();
    GUI::rewrapWizardText(textCtrl, text, textCtrl->GetSize().GetWidth());
    Thaw();
    event.Skip();
}
