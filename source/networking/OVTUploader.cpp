#include "networking/OVTUploader.h"

#include "networking/NetworkingText.h"

#include <curl/curl.h>
#include <json/json.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace Networking
{

namespace
{

bool isPlainText(const std::string& text)
{
    return !text.empty() && text.find('\0') == std::string::npos;
}

// An absolute http or https address with a host, as the service hands out
// for an uploaded file; libcurl's parser refuses control characters and
// blanks.
bool isWebAddress(const std::string& text)
{
    if (!isPlainText(text)) {
        return false;
    }
    CURLU* parsed = curl_url();
    if (!parsed) {
        return false;
    }
    bool valid = false;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string schemeText = scheme;
        valid = (schemeText == "https" || schemeText == "http") && host[0] != '\0';
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return valid;
}

} // namespace

std::string OVTUploader::uploadEndpoint(const std::string& host)
{
    return "https://" + host + "/UploadNow";
}

OVTUploader::OVTUploader(const std::string& uploadKeyIn, const std::string& userAgentIn, const std::string& endpointIn)
    : uploadKey(uploadKeyIn), endpoint(endpointIn)
{
    userAgent = userAgentIn;
    curl_easy_setopt(getHandle(), CURLOPT_USERAGENT, userAgent.c_str());
    // Every request carries the key and the photograph: a redirect must not
    // send them on in clear text.
    curl_easy_setopt(getHandle(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    setMaxResponseSize(kMaxReplySize);
}

OVTUploader::~OVTUploader()
{
    // The worker reads this object's fields in onProgress and onFinished.
    stopWorker();
}

bool OVTUploader::uploadFile(const char* dataIn, std::uint64_t sizeIn, const std::string& fileNameIn,
                             const std::string& contentTypeIn)
{
    if (!dataIn || sizeIn == 0 || isBusy()) {
        return false;
    }
    data = dataIn;
    size = sizeIn;
    fileName = fileNameIn;
    contentType = contentTypeIn;
    chunkSize = std::max(chunkSize, kMinimumChunkSize);
    chunkCount = (size + chunkSize - 1) / chunkSize;
    chunksDone = 0;
    resultURL.clear();
    serverMessage.clear();
    return sendNextChunk();
}

void OVTUploader::reset()
{
    if (mayPrepareTransfer()) {
        freeForm();
    }
    fileName.clear();
    contentType.clear();
    data = nullptr;
    size = 0;
    chunkCount = 0;
    firstDownloadTotal = 0;
    firstUploadTotal = 0;
}

bool OVTUploader::sendNextChunk()
{
    if (chunksDone == chunkCount) {
        return false;
    }
    const char* chunkStart = data;
    std::uint64_t length = size;
    if (chunkCount > 1) {
        const std::uint64_t first = chunkSize * chunksDone;
        if (first >= size) {
            reset();
            serverMessage = "Internal error. Attempted to upload more than the file's size.";
            return false;
        }
        length = std::min(chunkSize, size - first);
        chunkStart = data + first;
        rangeText =
            "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" + std::to_string(size);
    } else {
        rangeText.clear();
    }
    // libcurl's byte-range option does not reach a multipart post (it sends
    // no range at all there), and without its range the service would take
    // each chunk for a whole file. The range goes out as the request's
    // Content-Range header instead.
    curl_easy_setopt(getHandle(), CURLOPT_RANGE, static_cast<char*>(nullptr));
    clearHeaders();
    const bool rangeSet = rangeText.empty() || appendHeader("Content-Range: " + rangeText);
    if (rangeSet && buildChunkForm(chunkStart, length)) {
        return post(endpoint);
    }
    reset();
    serverMessage = translate("Internal error. Couldn't upload file.");
    return false;
}

bool OVTUploader::buildChunkForm(const char* chunkStart, std::uint64_t length)
{
    if (!mayPrepareTransfer()) {
        return false;
    }
    freeForm();
    return addTextField("key", uploadKey) &&
           addFormField("files", fileName, chunkStart, static_cast<std::size_t>(length), contentType);
}

OVTUploader::Reply OVTUploader::readReply(const std::string& text)
{
    // The reply is outside input: anything but the expected shapes, including
    // members of the wrong type, counts as an invalid response.
    Reply reply;
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (!text.empty() && reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject()) {
            const Json::Value& rootError = root["error"];
            if (rootError.isString()) {
                reply.message = rootError.asString();
                return reply;
            }
            const Json::Value& files = root["files"];
            if (rootError.isNull() && files.isArray() && files.size() >= 1 && files[0].isObject()) {
                const Json::Value& file = files[0];
                const Json::Value& fileError = file["error"];
                if (fileError.isString()) {
                    reply.message = fileError.asString();
                    return reply;
                }
                const Json::Value& name = file["name"];
                const Json::Value& address = file["url"];
                // The name goes out as the next chunk's file name and the
                // address is opened as a web page: a NUL would cut either short.
                if (fileError.isNull() && name.isString() && address.isString() && isPlainText(name.asString()) &&
                    isWebAddress(address.asString())) {
                    reply.fileName = name.asString();
                    reply.url = address.asString();
                    reply.accepted = true;
                    return reply;
                }
            }
        }
    } catch (const Json::Exception&) {
        // Nesting deeper than the reader allows: falls through.
    }
    reply.invalid = true;
    return reply;
}

bool OVTUploader::parseReply(const std::string& text)
{
    const Reply reply = readReply(text);
    if (reply.accepted) {
        fileName = reply.fileName;
        resultURL = reply.url;
        return true;
    }
    serverMessage = reply.invalid ? translate("Invalid response from the server.") : reply.message;
    return false;
}

int OVTUploader::onProgress(std::int64_t downloadTotal, std::int64_t downloadDone, std::int64_t uploadTotal,
                            std::int64_t uploadDone)
{
    if (chunkCount > 1) {
        if (firstDownloadTotal == 0) {
            firstDownloadTotal = static_cast<std::uint64_t>(std::max<std::int64_t>(downloadTotal, 0));
        }
        if (firstDownloadTotal != 0) {
            downloadTotal = static_cast<std::int64_t>(firstDownloadTotal * chunkCount);
            downloadDone = static_cast<std::int64_t>(firstDownloadTotal * chunksDone) + downloadDone;
        }
        if (firstUploadTotal == 0) {
            firstUploadTotal = static_cast<std::uint64_t>(std::max<std::int64_t>(uploadTotal, 0));
        }
        if (firstUploadTotal != 0) {
            const std::uint64_t overhead = firstUploadTotal > chunkSize ? firstUploadTotal - chunkSize : 0;
            uploadTotal = static_cast<std::int64_t>(overhead * chunkCount + size);
            uploadDone = static_cast<std::int64_t>(firstUploadTotal * chunksDone) + uploadDone;
            // The whole-file total assumes every chunk carries the first one's
            // form overhead; a later chunk's may be a few bytes longer (the
            // stored file name differs), which must not show as more than all.
            uploadDone = std::min(uploadDone, uploadTotal);
        }
    }
    return HTTPRequest::onProgress(downloadTotal, downloadDone, uploadTotal, uploadDone);
}

void OVTUploader::onFinished(int result)
{
    int localResult = result;
    if (result == CURLE_OK || result == CURLE_HTTP_RETURNED_ERROR) {
        const long status = getHTTPStatus();
        const bool successStatus = status >= 200 && status <= 299;
        if (!successStatus && result == CURLE_OK) {
            // A redirect without an address to follow (or another status
            // that is neither success nor error): no server took the file,
            // whatever the body says.
            localResult = CURLE_HTTP_RETURNED_ERROR;
            setResult(localResult, status);
        } else if (!parseReply(getResponse())) {
            // A server's error status is kept (a 408 halves the chunks, a 500
            // reads as one); a success status whose reply refuses the chunk or
            // cannot be read counts as 400.
            localResult = CURLE_HTTP_RETURNED_ERROR;
            setResult(localResult, successStatus ? 400 : status);
            if (serverMessage.empty()) {
                serverMessage = translate("Invalid data received from the server.");
            }
        }
    }
    if (localResult == CURLE_OK) {
        ++chunksDone;
        std::int64_t downloadTotal = 0, downloadDone = 0, uploadTotal = 0, uploadDone = 0;
        getProgress(downloadTotal, downloadDone, uploadTotal, uploadDone);
        downloadDone = static_cast<std::int64_t>(firstDownloadTotal * chunksDone);
        uploadDone = chunksDone == chunkCount ? uploadTotal : static_cast<std::int64_t>(firstUploadTotal * chunksDone);
        // A cancel accepted while this chunk was finishing ends the upload as
        // a listener's refusal does, the last chunk included: the owner was
        // told its cancel was taken.
        if (!notifyProgress(downloadTotal, downloadDone, uploadTotal, uploadDone) || isCancelPending()) {
            localResult = CURLE_ABORTED_BY_CALLBACK;
            setResult(localResult, getHTTPStatus());
            serverMessage = translate("Upload aborted.");
        } else if (chunksDone < chunkCount) {
            if (sendNextChunk()) {
                return;
            }
            if (isCancelPending()) {
                // The cancel came between the check above and the chain's
                // start, which refused to overwrite it.
                localResult = CURLE_ABORTED_BY_CALLBACK;
                serverMessage = translate("Upload aborted.");
            } else {
                // The next chunk could not be sent: the upload has failed
                // and must not be reported as done.
                localResult = CURLE_SEND_ERROR;
                if (serverMessage.empty()) {
                    serverMessage = translate("Internal error. Couldn't upload file.");
                }
            }
            setResult(localResult, getHTTPStatus());
        }
    }
    if (localResult != CURLE_OK) {
        // The address is only ever the one of a finished upload.
        resultURL.clear();
        if (localResult == CURLE_OPERATION_TIMEDOUT || getHTTPStatus() == 408) {
            chunkSize = std::max(chunkSize / 2, kMinimumChunkSize);
        }
    }
    HTTPRequest::onFinished(localResult);
}

std::string OVTUploader::getErrorString() const
{
    if (!serverMessage.empty()) {
        return serverMessage;
    }
    return HTTPRequest::getErrorString();
}

} // namespace Networking
