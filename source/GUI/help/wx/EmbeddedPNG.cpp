/*
 * Decodes image bytes held in memory into a bitmap, with an empty bitmap standing for missing or
 * undecodable data.
 */
#include "GUI/help/wx/EmbeddedPNG.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

wxBitmap bitmapFromEmbeddedPNG(const unsigned char* data, std::size_t length)
{
    if (!data || length == 0)
        return wxBitmap();
    wxMemoryInputStream stream(data, length);
    // Silences the toolkit's log until the function returns, so a failed decode shows only in the
    // result.
    wxLogNull quiet;
    wxImage image(stream, wxBITMAP_TYPE_ANY);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}
