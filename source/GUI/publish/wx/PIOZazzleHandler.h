#pragma once

#include "GUI/publish/wx/PublishImageOnlineHandler.h"

#include <wx/weakref.h>

#include <memory>
#include <string>

namespace GUI
{

class OnlineSettings;
class PIOZazzleWindow;
class PublishImageOnline;

/// Publishes to the print service as "Create Gift/Merchandise": shows its
/// dialog (`PIOZazzleWindow`, made on first use as a child of the parent
/// window, which destroys it) with the rendered picture. GUI thread only.
class PIOZazzleHandler : public PublishImageOnlineHandler
{
public:
    static constexpr int kProductKind = 2;

    /// Loads "icons/22x22/gift.png"; a missing picture leaves the bitmap
    /// empty. The dialog is not made yet.
    PIOZazzleHandler(std::shared_ptr<OnlineSettings> settings, const std::string& userAgent,
                     const std::string& applicationTag, const std::string& trackingQuery, wxWindow* parent);
    ~PIOZazzleHandler() override;

    /// The dialog, made on the first call (throws what its constructor
    /// throws).
    PIOZazzleWindow* getWindow();

    /// Shows the dialog modally with `image` (over `parent` when given) and
    /// returns its modal result.
    int publishImage(const std::shared_ptr<ProcessingEngine::Image>& image, const std::string& imageName,
                     wxWindow* parent) override;

private:
    std::shared_ptr<OnlineSettings> settings;
    std::string userAgent;
    std::string applicationTag;
    std::string trackingQuery;
    wxWindow* parent;
    wxWeakRef<PIOZazzleWindow> window;
};

/// Adds a new `PIOZazzleHandler` to `list`, with the program's user agent
/// ("Lumaret/1.9 (<system>)"), application tag "Lumaret_1.9" and tracking
/// query "utm_source=Lumaret_1.9&utm_medium=app"; the dialog's parent is
/// `parent` (the main window).
void registerZazzlePublishHandler(wxWindow* parent, const std::shared_ptr<PublishImageOnline>& list,
                                  std::shared_ptr<OnlineSettings> settings);

} // namespace GUI
