#pragma once

#include "foundation/EventListener.h"

#include <string>

namespace GUI
{

class UpdateNewsAndOfferChecker;

/// Told by the update, news and offer checker about each change of its
/// state. Its destructor detaches it from every checker it is registered with.
class UpdateNewsAndOfferListener : public EventListener<UpdateNewsAndOfferChecker, UpdateNewsAndOfferListener>
{
public:
    /// `flags` are the checker's `UNAOStatusFlags`; `title` and `message` are
    /// user texts (empty after a check without error), shown as plain text;
    /// `link` an address the message refers to (the checker passes none);
    /// `trackingQuery` the checker's tracking query. Called on the GUI thread
    /// from the operation that changed the state.
    virtual void checkerStatusChanged(UpdateNewsAndOfferChecker* checker, int flags, const std::string& title,
                                      const std::string& message, const std::string& link,
                                      const std::string& trackingQuery) = 0;
};

} // namespace GUI
