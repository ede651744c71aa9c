/*
 * Defines the two event types and the event object that carries one report of a connection, with
 * its byte counts or its result.
 */
#include "networking/wx/wxCURLConnectionEvent.h"

namespace Networking
{

wxDEFINE_EVENT(wxEVT_CURL_CONNECTION_PROGRESS, wxCURLConnectionEvent);
wxDEFINE_EVENT(wxEVT_CURL_CONNECTION_FINISHED, wxCURLConnectionEvent);

wxCURLConnectionEvent::wxCURLConnectionEvent(wxEventType type, int id, CURLConnection* connectionIn,
                                             std::int64_t downloadTotalIn, std::int64_t downloadDoneIn,
                                             std::int64_t uploadTotalIn, std::int64_t uploadDoneIn, int resultIn)
    : wxEvent(id, type), connection(connectionIn), downloadTotal(downloadTotalIn), downloadDone(downloadDoneIn),
      uploadTotal(uploadTotalIn), uploadDone(uploadDoneIn), result(resultIn)
{}

wxEvent* wxCURLConnectionEvent::Clone() const
{
    // The copy points to the same connection, and the caller owns it. wxWidgets clones an event
    // when it is posted by reference, as with wxPostEvent.
    return new wxCURLConnectionEvent(*this);
}

} // namespace Networking
