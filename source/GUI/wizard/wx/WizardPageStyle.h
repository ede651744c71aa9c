#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/string.h>

class wxBitmapButton;
class wxStaticText;
class wxWindow;

// The look shared by the image wizard's pages: explanatory texts in the
// window font one "larger" step up, titles one more step up and bold, texts
// created narrow and wrapped, help buttons that show only the help icon and
// open a manual page, pictures read from the data folder. GUI thread only.
namespace GUI
{

/// The font of `window` made larger by the toolkit's "larger" step
/// (`steps` times), bold when `bold`.
wxFont wizardFont(wxWindow* window, int steps = 1, bool bold = false);

/// A static text showing `text` in `font`, created 200 x 10 pixels and
/// wrapped at 200 pixels; callers re-wrap it when it is resized.
wxStaticText* makeWizardText(wxWindow* parent, const wxString& text, const wxFont& font);

/// A one-line label in `font`, sized for it.
wxStaticText* makeLabel(wxWindow* parent, const wxString& text, const wxFont& font);

/// Sets `text` again on `control` and wraps it at `width` pixels (nothing
/// is wrapped at a width under 1). True when the control's best size changed.
bool rewrapWizardText(wxStaticText* control, const wxString& text, int width);

/// A button showing only "icons/22x22/help.png" (exact-fit size) with
/// `tooltip`; pressing it opens `page` (a file name under the manual folder,
/// translated) in the browser.
wxBitmapButton* makeWizardHelpButton(wxWindow* parent, const wxString& tooltip, const wxString& page);

} // namespace GUI
