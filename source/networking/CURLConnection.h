#pragma once

#include "foundation/EventEmitter.h"
#include "networking/CURLConnectionListener.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

typedef void CURL;
struct curl_slist;

namespace Networking
{

/// Performs libcurl's global initialisation (all features) once per process
/// and returns its result (0 success). A failed initialisation is cleaned up
/// and tried again by the next call; a successful one is never undone.
int initCURLGlobal();

/// One transfer channel: a libcurl easy handle with a worker thread of its
/// own, alive for the life of the object.
///
/// The owner sets the transfer's options on `getHandle()` while the
/// connection is idle and calls `start()`; the worker performs the transfer
/// and tells the listeners about progress and the end, on the worker thread.
/// Every accepted `start()` ends in exactly one report to the listeners,
/// whatever the outcome (a cancel or the destructor ends it with 42,
/// CURLE_ABORTED_BY_CALLBACK). Transfer failures are results, never thrown.
///
/// The connection stays busy from an accepted `start()` until the worker
/// tells the listeners about the end, so a cancel is accepted until then. A
/// subclass whose `onFinished` override chains another transfer (prepares it
/// and calls `start()` from inside the override, on the worker) keeps the
/// connection busy throughout; a cancel pending at that moment refuses the
/// chained start. An override either chains or calls the base `onFinished`.
///
/// All public operations may be called from any thread, including from the
/// listeners' callbacks: the mutex is never held while the transfer runs or
/// while listeners are called. The response buffer is written by the worker
/// without a lock, so read it only after the end has been reported.
///
/// A subclass whose `onProgress` or `onFinished` reads its own fields calls
/// `stopWorker()` first thing in its destructor, so the worker has ended
/// before those fields go.
class CURLConnection : public EventEmitter<CURLConnection, CURLConnectionListener>
{
public:
    /// A reply larger than this ends the transfer with CURLE_WRITE_ERROR (23):
    /// replies are small, and a server cannot make the program hold an
    /// unbounded amount of memory.
    static constexpr std::size_t kDefaultMaxResponseSize = 16u << 20;

    /// Limits that end a transfer with CURLE_OPERATION_TIMEDOUT (28). Without
    /// them a server that goes quiet, or trickles a few bytes a second, would
    /// hold a transfer (and the window waiting on it) for ever. The defaults
    /// let any usable link finish a request of the uploader's chunk size.
    struct TransferLimits
    {
        long connectTimeoutMs = 30000;
        /// A transfer moving fewer bytes a second than this (uploaded or
        /// downloaded, whichever is faster) for `lowSpeedSeconds` ends.
        long lowSpeedBytesPerSecond = 1024;
        long lowSpeedSeconds = 60;
        /// The whole of one request, connecting included.
        long totalTimeoutMs = 300000;
    };

    /// Initialises libcurl, creates the easy handle with the transfer
    /// callbacks and starts the worker. Throws `Exception` (kind `ET_UNKNOWN`)
    /// when any of that fails, after releasing what it had made.
    CURLConnection();
    /// Stops the worker (a running transfer is aborted and reported finished
    /// first), then frees the handle; listeners are told the connection is
    /// gone. Never called from the connection's own callbacks.
    ~CURLConnection() override;

    CURLConnection(const CURLConnection&) = delete;
    CURLConnection& operator=(const CURLConnection&) = delete;

    /// Hands the transfer prepared on the handle to the worker: busy, counts
    /// 0, response emptied. False, changing nothing, when busy or shutting
    /// down.
    bool start();
    /// Asks the running (or handed-over) transfer to stop; it ends with 42 at
    /// its next progress report. False when idle or a cancel is pending.
    bool cancel();
    bool isBusy() const;
    int getResultCode() const;
    /// The HTTP status of the last transfer, 0 when there was none.
    long getHTTPStatus() const;
    /// A copy of the body received by the current or last transfer.
    std::string getResponse() const;
    /// The latest progress figures of the current or last transfer.
    void getProgress(std::int64_t& downloadTotal, std::int64_t& downloadDone, std::int64_t& uploadTotal,
                     std::int64_t& uploadDone) const;

    /// The URL-encoding of a text (every byte but letters, digits and "-._~"
    /// as "%XX").
    std::string escape(const std::string& text) const;

    /// Replies longer than this many bytes fail with 23. Set while idle.
    void setMaxResponseSize(std::size_t bytes);

    /// Applies time-out limits to the following transfers. False, changing
    /// nothing, while busy.
    bool setTransferLimits(const TransferLimits& limits);

    /// The easy handle, for setting the next transfer's options while idle.
    CURL* getHandle() const { return handle; }

    /// libcurl's text for the last result ("No error" for 0).
    virtual std::string getErrorString() const;

    /// Called by libcurl on the worker with the transfer's figures: stores
    /// them, asks the listeners, and returns 1 (abort) when a listener
    /// refused or a cancel or quit is pending, else 0.
    virtual int onProgress(std::int64_t downloadTotal, std::int64_t downloadDone, std::int64_t uploadTotal,
                           std::int64_t uploadDone);
    /// Asks the listeners in registration order; true when all agreed (none
    /// after the first refusal is asked).
    virtual bool notifyProgress(std::int64_t downloadTotal, std::int64_t downloadDone, std::int64_t uploadTotal,
                                std::int64_t uploadDone);
    /// Called on the worker after each transfer. The base ends the busy
    /// state (a cancel still pending for the ended transfer is dropped), then
    /// tells every listener.
    virtual void onFinished(int result);

protected:
    /// Ends the worker thread (aborting and reporting a running transfer).
    /// Idempotent; afterwards `start()` refuses.
    void stopWorker();

    /// Adds an extra request header ("Name: value") to the next transfer.
    /// Only while idle; the worker takes the headers off the handle after the
    /// transfer, and `clearHeaders` frees them. False when libcurl could not
    /// take the line (out of memory).
    bool appendHeader(const std::string& line);
    void clearHeaders();

    /// Sets result and HTTP status, as a subclass does when it judges a reply
    /// from inside `onFinished`.
    void setResult(int result, long httpStatus);

    /// True while the next transfer may be prepared: when idle, and on the
    /// worker inside `onFinished` before the end has been reported (a chain).
    bool mayPrepareTransfer() const;
    /// True when a cancel (or the destructor's quit) waits to be taken up.
    bool isCancelPending() const;

private:
    static std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* connection);
    static std::size_t readCallback(char* buffer, std::size_t size, std::size_t count, void* connection);
    static int progressCallback(void* connection, std::int64_t downloadTotal, std::int64_t downloadDone,
                                std::int64_t uploadTotal, std::int64_t uploadDone);

    void threadMain();

    enum Command
    {
        kNone = 0,
        kPerform = 1,
        kCancel = 2,
        kQuit = 3
    };

    CURL* handle = nullptr;
    std::istringstream requestStream;
    std::string response;
    std::size_t maxResponseSize = kDefaultMaxResponseSize;
    curl_slist* headerList = nullptr;

    void settleAfterFinished();
    bool isChainingLocked() const;

    bool busy = false;
    /// The worker is inside `onFinished` of a transfer whose end has not
    /// been reported yet.
    bool finishing = false;
    bool quitting = false;
    std::int64_t downloadTotal = 0;
    std::int64_t downloadDone = 0;
    std::int64_t uploadTotal = 0;
    std::int64_t uploadDone = 0;
    int result = 0;
    long httpStatus = 0;
    int command = kNone;

    mutable std::mutex mutex;
    std::condition_variable wakeUp;
    std::thread worker;
    std::thread::id workerId;
};

} // namespace Networking
