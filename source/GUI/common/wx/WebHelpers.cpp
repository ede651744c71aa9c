/*
 * Builds addresses and hands them to a browser opener that can be replaced. openInBrowser first
 * resolves the page to a full address, then calls the one shared function object, which starts out
 * as the toolkit's launcher. The query helper stands apart and works on plain strings.
 */
#include "GUI/common/wx/WebHelpers.h"

#include "GUI/common/wx/DataDirectory.h"

#include <wx/filename.h>
#include <wx/utils.h>

namespace GUI
{

namespace
{
bool launchDefaultBrowser(const wxString& url)
{
    return wxLaunchDefaultBrowser(url, wxBROWSER_NEW_WINDOW);
}

BrowserOpener gOpener = launchDefaultBrowser;
} // namespace

wxString makeDocumentationURL(const wxString& page, const wxString& base)
{
    if (page.Contains("://"))
        return page;
    if (!base.empty())
        return base + page;
    // "file:///" + path would give four slashes for an absolute Unix path and
    // leave blanks unencoded; the toolkit builds a proper file URL.
    const wxString path =
        getDataDirectory() + wxFileName::GetPathSeparator() + "documentation" + wxFileName::GetPathSeparator() + page;
    return wxFileName::FileNameToURL(wxFileName(path));
}

void openInBrowser(const wxString& page)
{
    const wxString url = makeDocumentationURL(page, wxEmptyString);
    wxBusyCursor busy;
    gOpener(url);
}

BrowserOpener setBrowserOpener(BrowserOpener opener)
{
    BrowserOpener previous = gOpener;
    // Calling an empty std::function throws, so gOpener is never left empty and openInBrowser can
    // call it unchecked.
    gOpener = opener ? std::move(opener) : BrowserOpener(launchDefaultBrowser);
    return previous;
}

} // namespace GUI

std::string appendTrackingQuery(const std::string& url, const std::string& query)
{
    if (url.find("file://") != std::string::npos || query.empty())
        return url;
    if (url.find('?') == std::string::npos)
        return url + "?" + query;
    // "p?a=1&" with "b=2" gives "p?a=1&b=2"; "p?a=1" reaches the last line and gets its "&" there.
    if (!url.empty() && url.back() == '&')
        return url + query;
    return url + "&" + query;
}
