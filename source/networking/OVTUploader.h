#pragma once

#include "networking/HTTPRequest.h"

#include <cstdint>
#include <string>

namespace Networking
{

/// Uploads one file to the upload service: the file is cut into chunks, each
/// posted as a multipart form ("key": the service key, "files": the chunk)
/// and answered with a JSON reply. Listeners hear progress over the whole
/// file and exactly one end per accepted `uploadFile`: 0 when every chunk was
/// accepted (`getResultURL` then holds the file's address), else the failing
/// libcurl result, with `getErrorString` explaining it (the service's own
/// message first).
///
/// The uploader stays busy from `uploadFile` to that end, between chunks
/// too, and an accepted `cancel()` always ends the upload with 42 and no
/// further chunk, even when it came after the last chunk's transfer. Only a
/// 2xx reply naming the stored file and an http(s) address counts as
/// accepted; an error status is kept, a refusing 2xx reply counts as 400.
/// Redirects are followed only to https, since every request carries the key.
///
/// Made once per window and reused; the chunk size carries over, so a
/// time-out makes later uploads use smaller chunks. `uploadFile` runs on the
/// owner's thread while idle; chunks after the first are sent from the
/// worker. Read the result URL and the error text only after the end has
/// been reported.
class OVTUploader : public HTTPRequest
{
public:
    static constexpr std::uint64_t kDefaultChunkSize = 0x80000;
    static constexpr std::uint64_t kMinimumChunkSize = 0x10000;
    /// The service answers each chunk with a few hundred bytes of JSON.
    static constexpr std::size_t kMaxReplySize = 64 * 1024;

    /// The upload address for a service host: "https://<host>/UploadNow".
    static std::string uploadEndpoint(const std::string& host);

    /// `uploadKey` and the endpoint come from the settings; the key is sent
    /// with every chunk and never logged. Throws as `CURLConnection` does.
    OVTUploader(const std::string& uploadKey, const std::string& userAgent, const std::string& endpoint);
    ~OVTUploader() override;

    /// Starts uploading `size` bytes at `data` (not copied: they must stay
    /// valid until the end is reported) as `fileName`, with the MIME type
    /// unless empty. False, changing nothing, for a null pointer, a size of 0
    /// or a busy connection; false with the reason in the error text when the
    /// first chunk could not be sent.
    bool uploadFile(const char* data, std::uint64_t size, const std::string& fileName, const std::string& contentType);

    /// What one reply of the service says.
    struct Reply
    {
        /// The chunk was taken: `fileName` is the name the file was stored
        /// under, `url` its address.
        bool accepted = false;
        std::string fileName;
        std::string url;
        /// The service's own error message, if it sent one.
        std::string message;
        /// The reply is not of the expected shape (or not JSON at all).
        bool invalid = false;
    };
    /// Reads a reply's bytes, which come from outside: never throws, and
    /// anything but the expected shapes, members of the wrong type included,
    /// is `invalid`. Any thread.
    static Reply readReply(const std::string& reply);

    const std::string& getResultURL() const { return resultURL; }
    /// The name the service stored the file under (after a success).
    const std::string& getFileName() const { return fileName; }
    std::uint64_t getChunkSize() const { return chunkSize; }

    /// The service's or the uploader's message when there is one, else the
    /// request's text.
    std::string getErrorString() const override;

    int onProgress(std::int64_t downloadTotal, std::int64_t downloadDone, std::int64_t uploadTotal,
                   std::int64_t uploadDone) override;
    void onFinished(int result) override;

private:
    bool sendNextChunk();
    bool buildChunkForm(const char* chunkStart, std::uint64_t length);
    bool parseReply(const std::string& reply);
    void reset();

    std::string uploadKey;
    std::string endpoint;
    const char* data = nullptr;
    std::uint64_t size = 0;
    std::string fileName;
    std::string contentType;
    std::uint64_t chunkSize = kDefaultChunkSize;
    std::uint64_t chunkCount = 0;
    std::uint64_t chunksDone = 0;
    std::uint64_t firstDownloadTotal = 0;
    std::uint64_t firstUploadTotal = 0;
    std::string resultURL;
    std::string serverMessage;
    std::string rangeText;
};

} // namespace Networking
