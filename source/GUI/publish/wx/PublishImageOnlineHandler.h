#pragma once

#include <wx/bitmap.h>

#include <memory>
#include <string>

class wxWindow;

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

/// One destination of publishing (e-mail, the print service): its name
/// (labels the menu item and the tool), short help (menu help text, tool
/// tip), long help (the tool's status-bar help) and bitmaps, and the
/// operation that publishes a rendered picture. Held by shared pointer in
/// `PublishImageOnline` lists. Derived handlers load their bitmaps; they stay
/// empty otherwise. GUI thread only.
class PublishImageOnlineHandler
{
public:
    PublishImageOnlineHandler(const std::string& name, const std::string& shortHelp, const std::string& longHelp);
    virtual ~PublishImageOnlineHandler();

    PublishImageOnlineHandler(const PublishImageOnlineHandler&) = delete;
    PublishImageOnlineHandler& operator=(const PublishImageOnlineHandler&) = delete;

    virtual const std::string& getName() const;
    virtual const std::string& getShortHelp() const;
    virtual const std::string& getLongHelp() const;
    virtual const wxBitmap& getBitmap() const;
    virtual const wxBitmap& getDisabledBitmap() const;

    /// Publishes `image`, just rendered by the caller. `imageName` (the
    /// project's file name, or "image.jpg") gives the name the picture is
    /// sent under; dialogs of the handler belong to `parent`. May show modal
    /// windows before it returns. The result means nothing to the caller.
    virtual int publishImage(const std::shared_ptr<ProcessingEngine::Image>& image, const std::string& imageName,
                             wxWindow* parent) = 0;

protected:
    std::string name;
    std::string shortHelp;
    std::string longHelp;
    wxBitmap bitmap;
    wxBitmap disabledBitmap;
};

} // namespace GUI
