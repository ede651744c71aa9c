#pragma once

#include "foundation/EventListener.h"

#include <cstdint>

namespace Networking
{

class CURLConnection;

/// What a connection tells about its transfers. Every call arrives on the
/// connection's worker thread, never on the thread that started the transfer:
/// a listener that touches windows hands the report on to its own thread (see
/// the wx event pipe). Register and remove listeners only while the
/// connection is idle.
class CURLConnectionListener : public EventListener<CURLConnection, CURLConnectionListener>
{
public:
    ~CURLConnectionListener() override = default;

    /// A progress report of the running transfer (byte counts, 0 while
    /// unknown). Returning false aborts the transfer, which then ends with
    /// result 42; listeners registered after this one are not asked.
    virtual bool connectionProgress(CURLConnection* connection, std::int64_t downloadTotal, std::int64_t downloadDone,
                                    std::int64_t uploadTotal, std::int64_t uploadDone)
    {
        (void)connection;
        (void)downloadTotal;
        (void)downloadDone;
        (void)uploadTotal;
        (void)uploadDone;
        return true;
    }

    /// The transfer has ended with a libcurl result code (0 success). Told
    /// exactly once for every accepted start.
    virtual void connectionFinished(CURLConnection* connection, int result)
    {
        (void)connection;
        (void)result;
    }
};

} // namespace Networking
