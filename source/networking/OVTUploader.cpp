#include "networking/OVTUploader.h"

#include "networking/NetworkingText.h"

#include <curl/curl.h>
#include <json/json.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace Networking {

std::string OVTUploader::uploadEndpoint(const std::string& host) { return "https://" + host + "/UploadNow"; }

OVTUploader::OVTUploader(const std::string& uploadKeyIn, const std::string& userAgentIn,
                         const std::string& endpointIn)
    : uploadKey(uploadKeyIn), endpoint(endpointIn)
{
    userAgent = userAgentIn;
    curl_easy_setopt(getHandle(), CURLOPT_USERAGENT, userAgent.c_str());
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
    if (!isBusy()) {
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
        rangeText = "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" +
                    std::to_string(size);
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
    if (isBusy()) {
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
        if (!text.empty() && reader->parse(text.data(), text.data() + text.size(), &root, &errors) &&
            root.isObject()) {
            if (root.isMember("error") && !root["error"].isNull()) {
                reply.message = root["error"].asString();
                return reply;
            }
            const Json::Value& files = root["files"];
            if (files.isArray() && files.size() >= 1 && files[0].isObject()) {
                const Json::Value& file = files[0];
                if (file.isMember("error") && !file["error"].isNull()) {
                    reply.message = file["error"].asString();
                    return reply;
                }
                if (file.isMember("name") && !file["name"].isNull()) {
                    reply.fileName = file["name"].asString();
                    reply.named = true;
                    if (file.isMember("url") && !file["url"].isNull()) {
                        reply.url = file["url"].asString();
                        reply.accepted = true;
                        return reply;
                    }
                }
            }
        }
    } catch (const Json::Exception&) {
        // An "error", "name" or "url" that is no text: falls through.
    }
    reply.invalid = true;
    return reply;
}

bool OVTUploader::parseReply(const std::string& text)
{
    const Reply reply = readReply(text);
    if (reply.named) {
        fileName = reply.fileName;
    }
    if (reply.accepted) {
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
        if (!parseReply(getResponse())) {
            setResult(CURLE_HTTP_RETURNED_ERROR, 400);
            localResult = CURLE_HTTP_RETURNED_ERROR;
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
        uploadDone =
            chunksDone == chunkCount ? uploadTotal : static_cast<std::int64_t>(firstUploadTotal * chunksDone);
        if (!notifyProgress(downloadTotal, downloadDone, uploadTotal, uploadDone)) {
            localResult = CURLE_ABORTED_BY_CALLBACK;
            setResult(localResult, getHTTPStatus());
            serverMessage = translate("Upload aborted.");
        } else if (chunksDone < chunkCount) {
            if (sendNextChunk()) {
                return;
            }
            // The next chunk could not be sent (or the connection is shutting
            // down): the upload has failed and must not be reported as done.
            localResult = CURLE_SEND_ERROR;
            setResult(localResult, getHTTPStatus());
            if (serverMessage.empty()) {
                serverMessage = translate("Internal error. Couldn't upload file.");
            }
        }
    }
    if (localResult != CURLE_OK &&
        (localResult == CURLE_OPERATION_TIMEDOUT || getHTTPStatus() == 408)) {
        chunkSize = std::max(chunkSize / 2, kMinimumChunkSize);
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
