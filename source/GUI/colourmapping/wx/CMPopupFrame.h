#pragma once

#include <wx/minifram.h>

class wxCloseEvent;
class wxCommandEvent;
class wxMoveEvent;
class wxShowEvent;

namespace GUI
{

/// The small pop-up window of a colour-list entry: a mini frame without a
/// caption that floats on the top-level window it was made for, keeps its
/// offset to that window when the window moves and hides when the window is
/// hidden. Closing (the close box, the "Close" button, Esc) only hides it. GTK has
/// no roll effects for windows, so it appears and disappears at once.
///
/// A child of the top-level window, destroyed with it; the top-level window
/// outlives it. GUI thread only.
class CMPopupFrame : public wxMiniFrame
{
public:
    ~CMPopupFrame() override;

    /// Places the frame under a row of `list` (`itemRect` in the list's
    /// client coordinates): its top at the row's bottom; its left edge at the
    /// top-level window's horizontal centre, or its right edge there when the
    /// list lies left of that centre. Where that covers part of the top-level
    /// window (its buttons), the frame goes below the window, or beside it,
    /// where the screen has room. Then shows it.
    void popUpBelow(wxWindow* list, const wxRect& itemRect);
    /// Hides the frame when it is shown; when it had the focus, the window
    /// it floats on gets it back.
    virtual void hidePopup();

    wxWindow* getTopLevel() const { return topLevel; }
    wxPoint getOffset() const { return offset; }

protected:
    /// `topLevel` becomes the parent; the name is "frame", the title empty.
    explicit CMPopupFrame(wxWindow* topLevel);
    /// The bottom row: a panel with the stock "Close" button centred.
    wxWindow* makeCloseRow(wxWindow* parent);

private:
    void onClose(wxCloseEvent& event);
    void onMove(wxMoveEvent& event);
    void onTopLevelMove(wxMoveEvent& event);
    void onTopLevelShow(wxShowEvent& event);

    wxWindow* topLevel = nullptr;
    wxPoint offset;
    /// Set while the frame follows the top-level window, so that its own move
    /// does not take a stale offset.
    bool following = false;
};

} // namespace GUI
