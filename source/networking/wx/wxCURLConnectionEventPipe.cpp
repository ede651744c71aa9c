/*
 * Hands a connection's reports from its worker thread to a wxWidgets event handler. Each report
 * becomes a new event in the target's queue, and the worker goes on without waiting for it to be
 * handled.
 */
#include "networking/wx/wxCURLConnectionEventPipe.h"

#include "networking/wx/wxCURLConnectionEvent.h"
#include "networking/CURLConnection.h"

namespace Networking
{

wxCURLConnectionEventPipe::wxCURLConnectionEventPipe(CURLConnection* connection, wxEvtHandler* targetIn)
    : target(targetIn)
{
    // The connection is used at once and must not be null, while the target is checked only when a
    // report arrives.
    connection->addListener(this);
}

bool wxCURLConnectionEventPipe::connectionProgress(CURLConnection* connection, std::int64_t downloadTotal,
                                                   std::int64_t downloadDone, std::int64_t uploadTotal,
                                                   std::int64_t uploadDone)
{
    // wxQueueEvent is the toolkit's thread-safe hand-over; the queue owns the
    // event. Without a target the toolkit's own check reports and drops it.
    wxCHECK_MSG(target, true, "need an object to queue event for");
    wxQueueEvent(target, new wxCURLConnectionEvent(wxEVT_CURL_CONNECTION_PROGRESS, eventId, connection, downloadTotal,
                                                   downloadDone, uploadTotal, uploadDone, 0));
    return true;
}

void wxCURLConnectionEventPipe::connectionFinished(CURLConnection* connection, int result)
{
    // Without a target the end of the transfer is dropped here, so no handler hears of it.
    wxCHECK_RET(target, "need an object to queue event for");
    wxQueueEvent(target,
                 new wxCURLConnectionEvent(wxEVT_CURL_CONNECTION_FINISHED, eventId, connection, 0, 0, 0, 0, result));
}

} // namespace Networking
