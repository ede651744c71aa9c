#pragma once

#include <wx/string.h>

#include <functional>
#include <string>

// Addresses of manual pages and web links, and opening them in the browser.
// GUI thread only.
namespace GUI
{

/// The address of a manual page: `page` unchanged when it contains "://";
/// else `base` followed by `page` when `base` is not empty; else the file URL
/// of "<data folder>/documentation/<page>" (percent-encoded, so folders with
/// blanks work).
wxString makeDocumentationURL(const wxString& page, const wxString& base);

/// Opens `makeDocumentationURL(page, "")` in the system's default browser,
/// in a new window, with the busy cursor while the browser starts. A failed
/// launch is reported by the toolkit only.
void openInBrowser(const wxString& page);

/// Whatever opens an address in the browser; returns whether it did.
using BrowserOpener = std::function<bool(const wxString& url)>;

/// Replaces the opener that `openInBrowser` uses (by default the toolkit's
/// wxLaunchDefaultBrowser) and returns the one it replaces; an empty opener
/// restores the default. Tests record addresses this way.
BrowserOpener setBrowserOpener(BrowserOpener opener);

} // namespace GUI

/// `url` with the tracking query appended: unchanged when it contains
/// "file://" or `query` is empty; else after "?" when `url` has none, else
/// after "&" (not doubled when `url` ends with "&"). Callers pass
/// "utm_source=Lumaret_1.9&utm_medium=app".
std::string appendTrackingQuery(const std::string& url, const std::string& query);
