#pragma once

#include <memory>
#include <string>

namespace GUI
{

/// One message of the update, news and offer panel. The kind selects the
/// icon: 0 checking, 1 update or special offer, 2 news, 3 error. Texts are
/// UTF-8 and shown as plain text. Held by shared pointer.
struct UNAOWMessage
{
    int kind = 0;
    std::string title;
    std::string text;
    std::string linkAddress;
    std::string linkText;
    /// Appended to the link address when the link is opened.
    std::string trackingQuery;
};

using UNAOWMessagePtr = std::shared_ptr<UNAOWMessage>;

} // namespace GUI
