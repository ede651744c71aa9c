#pragma once

#include <wx/object.h>

#include <memory>

namespace GUI
{
class PublishImageOnlineHandler;
}

/// A publish handler carried as the user data of an event binding, which
/// owns this object.
class PIOHandlerPtr : public wxObject
{
public:
    explicit PIOHandlerPtr(std::shared_ptr<GUI::PublishImageOnlineHandler> theHandler) : handler(std::move(theHandler))
    {}

    std::shared_ptr<GUI::PublishImageOnlineHandler> handler;
};
