#pragma once

#include "networking/CURLConnectionListener.h"

class wxEvtHandler;

namespace Networking
{

/// The listener windows use: turns each report of a connection (made on its
/// worker thread) into a `wxCURLConnectionEvent` queued to a toolkit event
/// handler, so the handler learns of progress and of the end on the GUI
/// thread, in the order the worker reported them.
///
/// Held by shared pointer by the window that makes it; the target handler is
/// not owned and must outlive the pipe's registration. Make the pipe (or
/// destroy it) only while the connection is idle.
class wxCURLConnectionEventPipe : public CURLConnectionListener
{
public:
    /// Registers itself with the connection.
    wxCURLConnectionEventPipe(CURLConnection* connection, wxEvtHandler* target);

    /// Queues a progress event and answers true: a pipe never aborts.
    bool connectionProgress(CURLConnection* connection, std::int64_t downloadTotal, std::int64_t downloadDone,
                            std::int64_t uploadTotal, std::int64_t uploadDone) override;
    /// Queues a finished event carrying the result.
    void connectionFinished(CURLConnection* connection, int result) override;

private:
    wxEvtHandler* target;
    int eventId = 0;
};

} // namespace Networking
