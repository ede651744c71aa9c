/*
 * Fills wxImage's global handler list, looking each type up before adding it.
 */
#include "app/ImageHandlers.h"

#include <wx/image.h>

void addImageHandlers()
{
    // wxImage takes ownership of an added handler and deletes it at cleanup.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_XPM))
        wxImage::AddHandler(new wxXPMHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
}
