#pragma once

#include "GUI/updates/UpdateNewsAndOfferChecker.h"

#include <wx/iconbndl.h>

namespace GUI
{

/// What the checker needs, in the program: the special-offers window
/// (`UpdateNewsAndOfferDisplay`, 1024 x 768, with `icons`) as its loader,
/// toolkit timers, the toolkit's configuration store for its settings and
/// cache date, the XDG configuration folder and the toolkit's log.
UNAOCheckerServices createUNAOCheckerServices(const wxIconBundle& icons);

} // namespace GUI
