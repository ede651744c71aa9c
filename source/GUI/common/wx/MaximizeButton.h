#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>

class wxTopLevelWindow;

namespace GUI
{

/// A bitmap button that maximizes its top-level window, or restores it when
/// it is maximized, and always shows which of the two a click will do: after
/// every click and every maximize or show event of that window its bitmap and
/// tooltip match the window's state. A child window owned by its parent;
/// its top-level window outlives it. GUI thread only.
class MaximizeButton : public wxButton
{
public:
    MaximizeButton() = default;
    ~MaximizeButton() override;

    /// Creates the button (exact fit, no text). False when the toolkit cannot
    /// create it. Throws `Exception` of kind ET_NULL_POINTER, details "No base
    /// window for button", when no top-level window holds it. The bitmaps are
    /// "icons/22x22/view_fullscreen.png" and "view_nofullscreen.png" from the
    /// data folder; a missing file leaves an empty bitmap.
    bool Create(wxWindow* parent, const wxString& label = wxEmptyString, const wxString& name = "button");

    /// Shows the bitmap and tooltip that match the window's state now.
    void updateState();

    /// The bitmaps shown, for tests.
    const wxBitmap& getMaximizeBitmap() const { return maximizeBitmap; }
    const wxBitmap& getRestoreBitmap() const { return restoreBitmap; }

protected:
    /// The top-level window's state and its change; tests replace them where
    /// no window manager can maximize a window.
    virtual bool isWindowMaximized() const;
    virtual void setWindowMaximized(bool maximized);

private:
    void onClick(wxCommandEvent& event);
    void onWindowStateChanged(wxEvent& event);

    wxBitmap maximizeBitmap;
    wxBitmap restoreBitmap;
    wxTopLevelWindow* topLevel = nullptr; // not owned; outlives this button (an ancestor)
};

} // namespace GUI
