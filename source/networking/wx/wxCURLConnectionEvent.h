#pragma once

#include <wx/event.h>

#include <cstdint>

namespace Networking
{

class CURLConnection;

/// A connection's report, carried to the GUI thread: progress (the four byte
/// counts are set) or the end of a transfer (the result is set). The
/// connection pointer does not own; the connection may be gone by the time a
/// queued event is handled unless its owner keeps it until then.
class wxCURLConnectionEvent : public wxEvent
{
public:
    wxCURLConnectionEvent(wxEventType type = wxEVT_NULL, int id = 0, CURLConnection* connection = nullptr,
                          std::int64_t downloadTotal = 0, std::int64_t downloadDone = 0, std::int64_t uploadTotal = 0,
                          std::int64_t uploadDone = 0, int result = 0);

    wxEvent* Clone() const override;

    CURLConnection* getConnection() const { return connection; }
    std::int64_t getDownloadTotal() const { return downloadTotal; }
    std::int64_t getDownloadDone() const { return downloadDone; }
    std::int64_t getUploadTotal() const { return uploadTotal; }
    std::int64_t getUploadDone() const { return uploadDone; }
    int getResult() const { return result; }

private:
    CURLConnection* connection;
    std::int64_t downloadTotal;
    std::int64_t downloadDone;
    std::int64_t uploadTotal;
    std::int64_t uploadDone;
    int result;
};

wxDECLARE_EVENT(wxEVT_CURL_CONNECTION_PROGRESS, wxCURLConnectionEvent);
wxDECLARE_EVENT(wxEVT_CURL_CONNECTION_FINISHED, wxCURLConnectionEvent);

} // namespace Networking
