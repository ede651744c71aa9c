/*
 * Runs libcurl transfers one at a time on a worker thread that waits on a condition variable.
 * Other threads drive it through the single slot command, guarded by the mutex together with the
 * state flags: start puts kPerform there, cancel and stopWorker put kCancel and kQuit. The worker
 * empties the slot when it takes a command, so whatever onProgress finds there during a transfer
 * arrived since and aborts it. After each transfer the worker stores the result, marks the
 * connection as finishing and calls onFinished, which either ends the busy state or, in an
 * override, starts the next transfer.
 */
#include "networking/CURLConnection.h"

#include "foundation/Exception.h"

#include <curl/curl.h>

namespace Networking
{

namespace
{

// Held through the whole initialisation, so that two threads creating their first connections at
// once cannot both run it; the second one waits and then finds globalInitDone set.
std::mutex globalInitMutex;
bool globalInitDone = false;

} // namespace

int initCURLGlobal()
{
    std::lock_guard<std::mutex> lock(globalInitMutex);
    if (globalInitDone) {
        return CURLE_OK;
    }
    const CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
    if (code == CURLE_OK) {
        globalInitDone = true;
    } else {
        curl_global_cleanup();
    }
    return code;
}

CURLConnection::CURLConnection()
{
    const int initResult = initCURLGlobal();
    if (initResult != CURLE_OK) {
        throw Exception("Could not initialise CURL", curl_easy_strerror(static_cast<CURLcode>(initResult)));
    }
    handle = curl_easy_init();
    if (!handle) {
        throw Exception("Couldn't create a nework connection", "");
    }
    CURLcode code = CURLE_OK;
    // Once one option fails the later calls do nothing, so code keeps the first error and a single
    // check below covers the whole group.
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) {
            code = curl_easy_setopt(handle, option, value);
        }
    };
    set(CURLOPT_WRITEFUNCTION, &CURLConnection::writeCallback);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_READFUNCTION, &CURLConnection::readCallback);
    set(CURLOPT_READDATA, static_cast<void*>(this));
    set(CURLOPT_XFERINFOFUNCTION, &CURLConnection::progressCallback);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    if (code != CURLE_OK) {
        curl_easy_cleanup(handle);
        handle = nullptr;
        throw Exception("Could not set up network connection", curl_easy_strerror(code));
    }
    // The worker does not exist yet and busy is false, so the defaults are accepted here and
    // nothing else is using the handle.
    setTransferLimits(TransferLimits());
    // Worker threads must not be interrupted by libcurl's time-out signals.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);

    try {
        // The new thread's first step is to take this mutex, so it cannot go on until workerId is
        // stored. isChainingLocked relies on that when it compares thread ids.
        std::lock_guard<std::mutex> lock(mutex);
        worker = std::thread(&CURLConnection::threadMain, this);
        workerId = worker.get_id();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle has to be freed
        // here.
        curl_easy_cleanup(handle);
        handle = nullptr;
        throw Exception("Could not set up network connection", "The transfer thread could not be started.");
    }
}

CURLConnection::~CURLConnection()
{
    // This comes first because a transfer still running uses both the header list and the handle
    // freed below. When a subclass destructor has already stopped the worker, the call finds
    // nothing to join.
    stopWorker();
    if (headerList) {
        curl_slist_free_all(headerList);
    }
    if (handle) {
        curl_easy_cleanup(handle);
    }
}

void CURLConnection::stopWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With a transfer running, the quit is first seen by onProgress, which aborts it; the
        // command stays in the slot, and the worker takes it on its next round and returns. A
        // repeated call leaves the slot alone.
        if (worker.joinable() && !quitting) {
            command = kQuit;
        }
        quitting = true;
    }
    wakeUp.notify_one();
    // A connection is never destroyed from its own callbacks (the worker
    // cannot wait for itself); owners destroy it on their own thread.
    if (worker.joinable()) {
        worker.join();
    }
}

bool CURLConnection::isChainingLocked() const
{
    // The caller must hold the mutex. The thread check matters because other threads can also see
    // finishing set while an override runs, and to them the connection is simply busy.
    return finishing && std::this_thread::get_id() == workerId;
}

bool CURLConnection::start()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const bool chaining = isChainingLocked();
        if ((busy && !chaining) || quitting) {
            return false;
        }
        // A cancel accepted while the previous transfer of a chain ended
        // must not be overwritten by the chain's next transfer.
        if (chaining && (command == kCancel || command == kQuit)) {
            return false;
        }
        // Clearing this tells settleAfterFinished that a chained transfer has taken over;
        // otherwise it would end the busy state while that transfer still waits in the slot.
        finishing = false;
        command = kPerform;
        busy = true;
        downloadTotal = downloadDone = uploadTotal = uploadDone = 0;
        response.clear();
    }
    // In a chain the caller is the worker itself, so no thread is waiting; it finds kPerform in
    // the slot when it returns to its loop.
    wakeUp.notify_one();
    return true;
}

bool CURLConnection::cancel()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!busy || command == kCancel || command == kQuit) {
            return false;
        }
        // This may overwrite a kPerform the worker has not taken yet. The transfer then never
        // runs, and threadMain reports it as aborted because busy is still set.
        command = kCancel;
        downloadTotal = downloadDone = uploadTotal = uploadDone = 0;
    }
    wakeUp.notify_one();
    return true;
}

bool CURLConnection::isBusy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return busy;
}

int CURLConnection::getResultCode() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return result;
}

long CURLConnection::getHTTPStatus() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return httpStatus;
}

std::string CURLConnection::getResponse() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return response;
}

void CURLConnection::getProgress(std::int64_t& dlTotal, std::int64_t& dlDone, std::int64_t& ulTotal,
                                 std::int64_t& ulDone) const
{
    std::lock_guard<std::mutex> lock(mutex);
    dlTotal = downloadTotal;
    dlDone = downloadDone;
    ulTotal = uploadTotal;
    ulDone = uploadDone;
}

bool CURLConnection::appendHeader(const std::string& line)
{
    // On failure libcurl returns null and leaves the old list as it was, so the result is checked
    // before it replaces headerList; assigning it directly would lose the earlier headers.
    curl_slist* extended = curl_slist_append(headerList, line.c_str());
    if (!extended) {
        return false;
    }
    headerList = extended;
    return curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList) == CURLE_OK;
}

void CURLConnection::clearHeaders()
{
    // The handle holds only a pointer to the list, so it is detached before the list is freed.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(headerList);
    headerList = nullptr;
}

bool CURLConnection::mayPrepareTransfer() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return !busy || isChainingLocked();
}

bool CURLConnection::isCancelPending() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return command == kCancel || command == kQuit;
}

bool CURLConnection::setTransferLimits(const TransferLimits& limits)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Unlike mayPrepareTransfer, this makes no exception for a chain: busy is still set inside an
    // onFinished override, so new limits are refused there.
    if (busy) {
        return false;
    }
    // Limits only: no failure of these can leave the handle unusable.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    return true;
}

void CURLConnection::setResult(int newResult, long newStatus)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Only the stored values change. Listeners receive the number passed to the base onFinished,
    // so an override that judges a reply has to pass its own result on as well.
    result = newResult;
    httpStatus = newStatus;
}

std::string CURLConnection::escape(const std::string& text) const
{
    // The length is passed along, so a zero byte inside the text is encoded too instead of ending
    // it. For example, "a b" becomes "a%20b".
    char* escaped = curl_easy_escape(handle, text.data(), static_cast<int>(text.size()));
    if (!escaped) {
        throw Exception(ET_OUT_OF_MEMORY, "Networking::CURLConnection::escape");
    }
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

void CURLConnection::setMaxResponseSize(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    maxResponseSize = bytes;
}

std::string CURLConnection::getErrorString() const
{
    return curl_easy_strerror(static_cast<CURLcode>(getResultCode()));
}

int CURLConnection::onProgress(std::int64_t dlTotal, std::int64_t dlDone, std::int64_t ulTotal, std::int64_t ulDone)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        downloadTotal = dlTotal;
        downloadDone = dlDone;
        uploadTotal = ulTotal;
        uploadDone = ulDone;
    }
    const bool goOn = notifyProgress(dlTotal, dlDone, ulTotal, ulDone);
    // The lock was released for the listeners, whose callbacks may call cancel or the getters,
    // which take the same non-recursive mutex. Checking the command afterwards catches a cancel
    // made during those callbacks.
    std::lock_guard<std::mutex> lock(mutex);
    if (!goOn || command == kCancel || command == kQuit) {
        return 1;
    }
    return 0;
}

bool CURLConnection::notifyProgress(std::int64_t dlTotal, std::int64_t dlDone, std::int64_t ulTotal,
                                    std::int64_t ulDone)
{
    bool all = true;
    notifyListeners([&](CURLConnectionListener& listener) {
        if (all) {
            all = listener.connectionProgress(this, dlTotal, dlDone, ulTotal, ulDone);
        }
    });
    return all;
}

void CURLConnection::onFinished(int finishedResult)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Both flags fall before the listeners are told, so a listener may call start from
        // connectionFinished. The new transfer sets busy again, and settleAfterFinished leaves it
        // alone because finishing is already false.
        finishing = false;
        busy = false;
        // A cancel that came after the transfer's last progress report has
        // nothing left to stop; it must not hit the owner's next transfer.
        if (command == kCancel) {
            command = kNone;
        }
    }
    notifyListeners([&](CURLConnectionListener& listener) { listener.connectionFinished(this, finishedResult); });
}

std::size_t CURLConnection::writeCallback(char* data, std::size_t size, std::size_t count, void* connection)
{
    auto* self = static_cast<CURLConnection*>(connection);
    // The limit is tested in two steps so that no sum can overflow. With a limit of 100, 90 bytes
    // held and 20 arriving, 20 fits by itself, but 90 is more than 100 - 20, so the block is
    // refused.
    const std::size_t bytes = size * count;
    // Returning fewer bytes than given ends the transfer with CURLE_WRITE_ERROR.
    if (bytes > self->maxResponseSize || self->response.size() > self->maxResponseSize - bytes) {
        return 0;
    }
    // An exception must not pass through libcurl's C code, so a failed allocation becomes a short
    // count.
    try {
        self->response.append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

std::size_t CURLConnection::readCallback(char* buffer, std::size_t size, std::size_t count, void* connection)
{
    auto* self = static_cast<CURLConnection*>(connection);
    self->requestStream.read(buffer, static_cast<std::streamsize>(size * count));
    const std::size_t got = static_cast<std::size_t>(self->requestStream.gcount());
    // A short read sets the stream's end and fail flags although it delivered bytes. With 10 bytes
    // left and room for 16, this returns 10, and the next call returns 0, which tells libcurl the
    // body is complete.
    self->requestStream.clear();
    return got;
}

int CURLConnection::progressCallback(void* connection, std::int64_t dlTotal, std::int64_t dlDone, std::int64_t ulTotal,
                                     std::int64_t ulDone)
{
    return static_cast<CURLConnection*>(connection)->onProgress(dlTotal, dlDone, ulTotal, ulDone);
}

void CURLConnection::settleAfterFinished()
{
    // An override that neither chained nor reported still leaves the
    // connection usable.
    std::lock_guard<std::mutex> lock(mutex);
    if (finishing) {
        finishing = false;
        busy = false;
    }
}

void CURLConnection::threadMain()
{
    for (;;) {
        int taken = kNone;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is tested before sleeping, so a command set while the worker was busy
            // is not missed, and a spurious wake-up goes back to waiting.
            wakeUp.wait(lock, [this] { return command != kNone; });
            taken = command;
            command = kNone;
        }
        if (taken == kPerform) {
            // Runs without the mutex, since it blocks until the transfer ends and cancel and the
            // getters must get through meanwhile.
            const CURLcode code = curl_easy_perform(handle);
            long status = 0;
            int finishedResult = code;
            {
                std::lock_guard<std::mutex> lock(mutex);
                curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
                httpStatus = status;
                // Without this an error page (404, 500) would count as a
                // successful transfer; the reply body is kept, so a service's
                // own error message can still be read.
                if (code == CURLE_OK && status >= 400) {
                    finishedResult = CURLE_HTTP_RETURNED_ERROR;
                }
                result = finishedResult;
                // This only detaches the list. headerList keeps its lines, and a later
                // appendHeader would extend it and set all of them again unless clearHeaders has
                // run.
                curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
                // Still busy: a cancel stays possible until the end is
                // reported (or a chained transfer takes over).
                finishing = true;
            }
            onFinished(finishedResult);
            settleAfterFinished();
        } else if (taken == kCancel || taken == kQuit) {
            // A cancel or quit that replaced a perform before the worker took
            // it up: no transfer ran, but the start was accepted and its owner
            // waits for the end.
            bool replacedPerform = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // When busy is false the command found no accepted start behind it, so there is no
                // end to report.
                if (busy) {
                    result = CURLE_ABORTED_BY_CALLBACK;
                    httpStatus = 0;
                    finishing = true;
                    replacedPerform = true;
                    // A quit stays visible to the end handling, so a chain
                    // does not go on.
                    if (taken == kQuit) {
                        command = kQuit;
                    }
                }
            }
            if (replacedPerform) {
                onFinished(CURLE_ABORTED_BY_CALLBACK);
                settleAfterFinished();
            }
            if (taken == kQuit) {
                return;
            }
        }
    }
}

} // namespace Networking
