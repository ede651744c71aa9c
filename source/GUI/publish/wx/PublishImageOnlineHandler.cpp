/*
 * Keeps the texts a handler was constructed with and hands them out by reference, so a returned
 * reference is good only while the handler lives.
 */
#include "GUI/publish/wx/PublishImageOnlineHandler.h"

namespace GUI
{

PublishImageOnlineHandler::PublishImageOnlineHandler(const std::string& theName, const std::string& theShortHelp,
                                                     const std::string& theLongHelp)
    : name(theName), shortHelp(theShortHelp), longHelp(theLongHelp)
{}

PublishImageOnlineHandler::~PublishImageOnlineHandler() = default;

const std::string& PublishImageOnlineHandler::getName() const
{
    return name;
}

const std::string& PublishImageOnlineHandler::getShortHelp() const
{
    return shortHelp;
}

const std::string& PublishImageOnlineHandler::getLongHelp() const
{
    return longHelp;
}

const wxBitmap& PublishImageOnlineHandler::getBitmap() const
{
    // Default-constructed, so IsOk() is false, until a derived class assigns it.
    return bitmap;
}

const wxBitmap& PublishImageOnlineHandler::getDisabledBitmap() const
{
    return disabledBitmap;
}

} // namespace GUI
