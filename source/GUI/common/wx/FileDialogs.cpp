/*
 * Supplies the texts and the ready-made dialog for choosing an image to open.
 * createOpenImageFileDialog joins the prompt and the wildcard, and under GTK first passes the
 * wildcard through makePatternsCaseInsensitive. Both texts live in function-local statics, so the
 * language in force at the first call stays for the rest of the run.
 */
#include "GUI/common/wx/FileDialogs.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

namespace GUI
{

wxString getOpenImagePrompt()
{
    static const wxString prompt = _("Please choose an image file to open");
    return prompt;
}

wxString getOpenImageWildcard()
{
    // Descriptions and patterns alternate, separated by bars, and makePatternsCaseInsensitive
    // tells them apart by position alone. A translation must therefore keep every bar and every
    // pattern.
    static const wxString wildcard =
        _("Common Image formats|*.jpg;*.jpeg;*.jif;*.jpe;*.iff;*.ilbm;*.jp2;*.tga;*.targa;*.tif;*.tiff;*.bmp;*.gif;"
          "*.pcd;*.png;*.raw;*.exr;*.hdr"
          "|All files (*.*)|*.*"
          "|BMP/DIB/RLE - Windows Bitmap|*.bmp;*.dib;*.rle"
          "|CUT - Dr Halo|*.cut"
          "|DDS - DirectX Surface|*.dds"
          "|EXR - ILM OpenEXR|*.exr"
          "|G3 - Raw Fax Format CCITT G.3|*.g3"
          "|GIF - Graphics Interchange Format|*.gif"
          "|ICO - Windows Icon|*.ico"
          "|IFF - IFF Interleaved Bitmap|*.iff;*.ilbm"
          "|HDR - High Dynamic Range|*.hdr"
          "|JPEG|*.jpg;*.jpeg;*.jif;*.jpe"
          "|JPEG 2000|*.jp2"
          "|MNG - Multiple Network Graphics|*.mng"
          "|PBM - Portable Bitmap|*.pbm"
          "|PCD - Kodak PhotoCD|*.pcd"
          "|PCX - Zsoft paintbrush|*.pcx"
          "|PGM - Portable Greymap|*.pgm"
          "|PNG - Portable Network Graphics|*.png"
          "|PPM - Portable Pixelmap|*.ppm"
          "|PSD - Adobe Photoshop|*.psd"
          "|RAS - Sun Raster Image|*.ras"
          "|SGI - Silicon Graphics SGI Image Format|*.sgi"
          "|TARGA - Truevisioni Targa|*.tga;*.targa"
          "|TIFF - Tagged Image Format|*.tif;*.tiff");
    return wildcard;
}

wxString makePatternsCaseInsensitive(const wxString& wildcard)
{
    wxString result;
    // Empty fields count as parts too, even a trailing one; dropping one would swap descriptions
    // and patterns in everything after it.
    wxStringTokenizer parts(wildcard, "|", wxTOKEN_RET_EMPTY_ALL);
    for (size_t index = 0; parts.HasMoreTokens(); ++index) {
        const wxString part = parts.GetNextToken();
        if (index > 0)
            result += '|';
        // Even parts are descriptions, odd parts patterns.
        if (index % 2 == 0) {
            result += part;
            continue;
        }
        for (wxUniChar c : part) {
            const wxUniChar lower = wxTolower(c);
            const wxUniChar upper = wxToupper(c);
            // Only characters with two cases become a bracket pair; digits, dots, stars and the
            // semicolons between patterns pass unchanged, so "*.jp2;*.g3" gives
            // "*.[jJ][pP]2;*.[gG]3".
            if (lower != upper) {
                result += '[';
                result += lower;
                result += upper;
                result += ']';
            } else {
                result += c;
            }
        }
    }
    return result;
}

std::unique_ptr<wxFileDialog> createOpenImageFileDialog(wxWindow* parent)
{
    wxString wildcard = getOpenImageWildcard();
#ifdef __WXGTK__
    // This works on a local copy, so getOpenImageWildcard keeps returning the plain patterns on
    // every platform.
    wildcard = makePatternsCaseInsensitive(wildcard);
#endif
    auto dialog = std::make_unique<wxFileDialog>(parent, getOpenImagePrompt(), wxEmptyString, wxEmptyString, wildcard,
                                                 wxFD_OPEN, wxDefaultPosition, wxDefaultSize, "filedlg");
    // wxGTK names its file dialogs "filedialog" whatever it is given.
    dialog->SetName("filedlg");
    return dialog;
}

} // namespace GUI
