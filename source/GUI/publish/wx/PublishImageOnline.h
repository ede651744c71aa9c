#pragma once

#include <memory>
#include <vector>

namespace GUI
{

class PublishImageOnlineHandler;

/// An ordered list of publish handlers, behind one publishing menu. Handlers
/// are added at the end and never removed. Held by shared pointer.
class PublishImageOnline
{
public:
    virtual ~PublishImageOnline();

    /// A copy of the list.
    std::vector<std::shared_ptr<PublishImageOnlineHandler>> getHandlers() const { return handlers; }
    void addHandler(std::shared_ptr<PublishImageOnlineHandler> handler);

private:
    std::vector<std::shared_ptr<PublishImageOnlineHandler>> handlers;
};

} // namespace GUI
