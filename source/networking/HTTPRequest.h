#pragma once

#include "networking/CURLConnection.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

struct curl_mime;

namespace Networking
{

/// An HTTP client on a connection: follows redirects, posts multipart forms
/// and explains failed HTTP statuses in words. A reply with status 400 or
/// above ends with result 22 (CURLE_HTTP_RETURNED_ERROR), its body kept.
///
/// Redirects: at most `kMaxRedirects` (more end with 47,
/// CURLE_TOO_MANY_REDIRECTS), only to http and https, and a post stays a
/// post with its whole body on every hop (301, 302 and 303 included).
///
/// Form fields refer to the caller's bytes without copying them: they must
/// stay valid until the post's end has been reported. Forms are built and
/// posted only while the connection is idle.
class HTTPRequest : public CURLConnection
{
public:
    static constexpr long kMaxRedirects = 5;

    /// Throws as `CURLConnection` does.
    HTTPRequest();
    /// Ends the worker first (a running post is aborted and reported), then
    /// frees the form.
    ~HTTPRequest() override;

    /// Appends a file part (name, file name, `length` bytes at `data`, MIME
    /// type unless empty) to the next post's form. False when busy (outside
    /// a chain, see `CURLConnection`) or when libcurl refused the part.
    bool addFormField(const std::string& name, const std::string& fileName, const char* data, std::size_t length,
                      const std::string& contentType);

    /// Posts the form (multipart/form-data) to the URL. False when busy, the
    /// form is empty, or the connection refused the start.
    bool post(const std::string& url);

    const std::string& getURL() const { return url; }

    /// For result 22 the HTTP status in words, else libcurl's text.
    std::string getErrorString() const override;

protected:
    /// Appends a plain text part whose contents are a copy of `value`.
    bool addTextField(const std::string& name, const std::string& value);
    /// Frees the form; only while idle.
    void freeForm();
    bool hasForm() const { return form != nullptr; }

    std::string userAgent;

private:
    /// The bytes of one file part, read by libcurl as the body is sent.
    struct PartSource
    {
        const char* data;
        std::size_t length;
        std::size_t position;
    };
    static std::size_t readPart(char* buffer, std::size_t size, std::size_t count, void* source);
    static int seekPart(void* source, std::int64_t offset, int origin);

    curl_mime* ensureForm();

    std::string url;
    curl_mime* form = nullptr;
    std::list<PartSource> partSources;
};

} // namespace Networking
