/*
 * Appends handlers in call order, the order in which a menu built afterwards shows them.
 */
#include "GUI/publish/wx/PublishImageOnline.h"

#include "GUI/publish/wx/PublishImageOnlineHandler.h"

namespace GUI
{

PublishImageOnline::~PublishImageOnline() = default;

void PublishImageOnline::addHandler(std::shared_ptr<PublishImageOnlineHandler> handler)
{
    handlers.push_back(std::move(handler));
}

} // namespace GUI
