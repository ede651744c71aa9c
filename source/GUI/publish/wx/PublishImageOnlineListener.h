#pragma once

#include <memory>

namespace GUI
{

class PublishImageOnline;
class PublishImageOnlineHandler;

/// Told when the user picks a publishing menu item or tool: `list` is the
/// list the menu was built from, `handler` the chosen one.
class PublishImageOnlineListener
{
public:
    virtual ~PublishImageOnlineListener() = default;
    virtual void publishImageRequested(std::shared_ptr<PublishImageOnline> list,
                                       std::shared_ptr<PublishImageOnlineHandler> handler) = 0;
};

} // namespace GUI
