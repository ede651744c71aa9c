#include "app/SignalEnd.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <csignal>

#include <gtk/gtk.h>

namespace
{

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

SignalEnd* current = nullptr;

/// Answers a GTK message dialog, which runs its own loop outside the
/// toolkit's, as its Cancel button would.
void answerNativeDialog(wxDialog* dialog)
{
    if (dialog->GetHandle())
        gtk_dialog_response(GTK_DIALOG(dialog->GetHandle()), GTK_RESPONSE_CANCEL);
}

} // namespace

SignalEnd::SignalEnd(std::function<void()> theEnd, std::function<void()> theStop)
    : end(std::move(theEnd)), stop(std::move(theStop))
{
    current = this;
    Register();
    for (int signal : kSignals)
        wxTheApp->SetSignalHandler(signal, &SignalEnd::onSignal);
}

SignalEnd::~SignalEnd()
{
    // The toolkit forgets the handler but keeps catching the signal (and
    // then does nothing with it): the default action comes back only here.
    for (int signal : kSignals) {
        if (wxTheApp)
            wxTheApp->SetSignalHandler(signal, SIG_DFL);
        std::signal(signal, SIG_DFL);
    }
    Unregister();
    current = nullptr;
}

bool SignalEnd::isEnding()
{
    return current && current->ending;
}

void SignalEnd::onSignal(int)
{
    // On the GUI thread, called from the event loop the signal woke.
    if (current)
        current->begin();
}

void SignalEnd::begin()
{
    if (ending)
        return;
    ending = true;
    // Before any dialog is answered: work under way (an open reading its
    // file) stops the moment the signal is seen, not once the questions
    // have returned.
    if (stop)
        stop();
    // The innermost first: each returns to the loop of the one around it.
    for (auto it = openDialogs.rbegin(); it != openDialogs.rend(); ++it) {
        wxDialog* dialog = *it;
        if (dynamic_cast<wxMessageDialog*>(dialog))
            answerNativeDialog(dialog);
        else if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
    finishWhenNoDialogIsOpen();
}

void SignalEnd::finishWhenNoDialogIsOpen()
{
    if (finished || !openDialogs.empty())
        return;
    finished = true;
    // From the loop itself, not from inside the signal's wake-up or a
    // dialog's return.
    wxTheApp->CallAfter([this] {
        if (current == this && end)
            end();
    });
}

int SignalEnd::Enter(wxDialog* dialog)
{
    if (ending)
        return wxID_CANCEL;
    openDialogs.push_back(dialog);
    return wxID_NONE;
}

void SignalEnd::Exit(wxDialog* dialog)
{
    for (auto it = openDialogs.begin(); it != openDialogs.end(); ++it)
        if (*it == dialog) {
            openDialogs.erase(it);
            break;
        }
    if (ending)
        finishWhenNoDialogIsOpen();
}
