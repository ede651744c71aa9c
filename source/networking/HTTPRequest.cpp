/*
 * Builds a multipart form on the connection's easy handle and posts it, following a limited number
 * of redirects. Fields are added first, the first of them creating the form, and post then hands
 * it to the worker through start. File data is not copied into the form: libcurl pulls it through
 * readPart and seekPart while the transfer runs, so the caller's bytes must stay valid until it
 * has ended. The form outlives the transfer and is released by freeForm.
 */
#include "networking/HTTPRequest.h"

#include "networking/NetworkingText.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>

namespace Networking
{

HTTPRequest::HTTPRequest()
{
    CURL* handle = getHandle();
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // Unbounded, a redirect loop would run for as long as the server likes.
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    // libcurl turns a POST answered with 301, 302 or 303 into a GET without
    // the body: the form would never reach the final server, which might
    // still answer as if it had. The body goes along to every hop.
    curl_easy_setopt(handle, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

HTTPRequest::~HTTPRequest()
{
    // The worker may still be reading the form and its part sources, so it has to end before they
    // are freed.
    stopWorker();
    freeForm();
}

curl_mime* HTTPRequest::ensureForm()
{
    if (!form) {
        form = curl_mime_init(getHandle());
    }
    return form;
}

void HTTPRequest::freeForm()
{
    if (!form) {
        return;
    }
    // The handle must not keep pointing at a freed form.
    curl_easy_setopt(getHandle(), CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr));
    curl_mime_free(form);
    form = nullptr;
    // Emptied last, because the parts of the form hold pointers to these entries until the form is
    // freed.
    partSources.clear();
}

bool HTTPRequest::addFormField(const std::string& name, const std::string& fileName, const char* data,
                               std::size_t length, const std::string& contentType)
{
    if (!mayPrepareTransfer() || !ensureForm()) {
        return false;
    }
    curl_mimepart* part = curl_mime_addpart(form);
    if (!part) {
        return false;
    }
    partSources.push_back({data, length, 0});
    // libcurl keeps this address until the form is freed, so partSources must not move its
    // elements when further fields are added.
    PartSource* source = &partSources.back();
    bool accepted = curl_mime_name(part, name.c_str()) == CURLE_OK &&
                    curl_mime_filename(part, fileName.c_str()) == CURLE_OK &&
                    curl_mime_data_cb(part, static_cast<curl_off_t>(length), &HTTPRequest::readPart,
                                      &HTTPRequest::seekPart, nullptr, source) == CURLE_OK;
    if (accepted && !contentType.empty()) {
        accepted = curl_mime_type(part, contentType.c_str()) == CURLE_OK;
    }
    return accepted;
}

bool HTTPRequest::addTextField(const std::string& name, const std::string& value)
{
    if (!mayPrepareTransfer() || !ensureForm()) {
        return false;
    }
    // curl_mime_data copies the value, so a text field needs no part source and the caller's
    // string may go at once.
    curl_mimepart* part = curl_mime_addpart(form);
    return part && curl_mime_name(part, name.c_str()) == CURLE_OK &&
           curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
}

std::size_t HTTPRequest::readPart(char* buffer, std::size_t size, std::size_t count, void* sourceIn)
{
    auto* source = static_cast<PartSource*>(sourceIn);
    std::size_t bytes = size * count;
    // The position never exceeds the length, so the subtraction cannot wrap. With length 10,
    // position 8 and room for 4, 2 bytes are copied; the next call returns 0, which ends the part.
    if (bytes > source->length - source->position) {
        bytes = source->length - source->position;
    }
    std::copy(source->data + source->position, source->data + source->position + bytes, buffer);
    source->position += bytes;
    return bytes;
}

int HTTPRequest::seekPart(void* sourceIn, std::int64_t offset, int origin)
{
    // libcurl rewinds a part when it has to send the body again (a redirect
    // or an authentication round).
    auto* source = static_cast<PartSource*>(sourceIn);
    // An offset equal to the length is accepted and makes the next read return 0. Origins other
    // than the start are refused.
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > source->length) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    source->position = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

bool HTTPRequest::post(const std::string& postURL)
{
    if (!mayPrepareTransfer() || !form) {
        return false;
    }
    // Clears a method name set on the handle earlier, which would otherwise replace the POST that
    // the form implies.
    curl_easy_setopt(getHandle(), CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    curl_easy_setopt(getHandle(), CURLOPT_MIMEPOST, form);
    url = postURL;
    curl_easy_setopt(getHandle(), CURLOPT_URL, url.c_str());
    return start();
}

std::string HTTPRequest::getErrorString() const
{
    // Only an HTTP status of 400 or above stored by the worker, or a result set by a subclass,
    // leads past this test; other results get libcurl's own text.
    if (getResultCode() != CURLE_HTTP_RETURNED_ERROR) {
        return CURLConnection::getErrorString();
    }
    switch (getHTTPStatus()) {
    case 400:
        return translate("Server returned 400 Error: Bad Request.");
    case 401:
        return translate("Server returned 401 Error: Unauthorised.");
    case 404:
        return translate("Server returned 404 Error: Resource Not Found.");
    case 500:
        return translate("Server returned 500 Error: Internal Server Error.");
    default:
        // A status without a text of its own is given by number: 503 gives "Server returned 503."
        // when the text is untranslated.
        return translate("Server returned ") + std::to_string(getHTTPStatus()) + ".";
    }
}

} // namespace Networking
