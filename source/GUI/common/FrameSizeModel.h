#pragma once

#include <map>
#include <vector>

namespace GUI
{

/// How the main frame follows its own size, without the toolkit: the size it
/// goes back to from maximised, the width of its side column of panels, the
/// heights of the panels in it, and the rows its toolbars take. The frame tells it each new size and the
/// state of its docks, and does what it answers. Sizes in the toolkit's
/// pixels; pure bookkeeping. Owned by the frame; GUI thread only.
class FrameSizeModel
{
public:
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    /// One toolbar of the frame, as the dock manager has it now.
    struct Toolbar
    {
        /// Tells the toolbars apart from one call to the next.
        int id = 0;
        /// Docked in the top dock's toolbar layer and shown.
        bool inTopLayer = false;
        /// Its row in that layer (0 the first).
        int row = 0;
        /// The width it asks for.
        int width = 0;
        /// Its right edge as last laid out, in the frame's client area.
        int right = 0;
    };

    /// One shown pane of the side column, top to bottom, as the dock manager
    /// has it now. Heights include what the dock adds (caption, borders).
    struct SidePane
    {
        /// Tells the panes apart from one call to the next.
        int id = 0;
        /// The height it asks for: all it shows.
        int wanted = 0;
        /// The least height it is given while the column is short.
        int least = 0;
        /// The share of the column's height the dock manager has for it.
        int proportion = 0;
    };

    /// `made`: the size the frame was made with, its normal size until it
    /// has had another.
    explicit FrameSizeModel(Size made);

    // ---- The normal size

    /// The frame was maximised (also when a size event has not shown it so
    /// yet: a quick window manager maximises and restores within one).
    void maximised();
    /// The frame has `size` now. `least` is the smallest size that holds the
    /// toolbars and panes beside a picture. Notes a size that is neither
    /// maximised, minimised (or full screen) nor too small as the normal
    /// size. True when the frame is to be given `getNormalSize` back (once
    /// the events waiting now are handled, and only if it is not maximised
    /// by then): a restore from maximised left it smaller than `least`, as
    /// some window managers do, giving back the size the toolkit had for a
    /// moment before the first show.
    bool resized(Size size, Size least, bool isMaximised, bool isMinimised);
    /// The frame is no longer maximised and has `size` now. The window
    /// system may deliver a restore's size before its change of state, so
    /// the frame, still reading as maximised, showed `resized` the size it
    /// was restored to; no size event follows then. True when that size is
    /// smaller than `least` and the frame is to be given `getNormalSize`
    /// back (as `resized` answers). A size that holds the panes, or the
    /// maximised size while the restore's own size event is yet to come,
    /// is left to `resized`.
    bool unmaximised(Size size, Size least);
    Size getNormalSize() const { return normalSize; }

    // ---- The side column

    /// Whether the layout shown now is the built-in one, whose side column
    /// follows the frame's size. Forgets the column's width.
    void followBuiltInSideDock(bool builtIn);
    /// The column is `now` wide (0: no column) and the built-in layout would
    /// give it `wanted` for the frame's size (0: none). The width to give it,
    /// or 0 to leave it: while it follows the frame it gets `wanted`; once
    /// it has a width neither this nor the layout gave (a person dragged its
    /// edge), it keeps it from then on.
    int fitSideDock(int now, int wanted);
    bool sideDockFollowsFrame() const { return followsFrame; }
    /// The shares of the column's `height` to give `panes` (in their order),
    /// in pixels, or none to leave them. While the built-in layout's column
    /// follows the frame, each pane gets the height it asks for, from the
    /// top, and the last one what is left over; a column too short for that
    /// gives each its least and the rest from the top down, so the panes
    /// above keep all they show and the one that cannot scrolls. Once a pane
    /// has a share neither this nor the layout gave (a person dragged the
    /// edge between two panes), the heights stay theirs from then on.
    std::vector<int> fitSidePanes(int height, const std::vector<SidePane>& panes);
    bool sidePanesFollowFrame() const { return panesFollowFrame; }

    // ---- The toolbar rows

    /// Lays out, in a window `windowWidth` wide, the toolbars of the top
    /// layer's first row and those this moved below it (not one a person put
    /// on a row of its own): in `toolbars`' order, as many in a row as fit
    /// side by side, the next on the row below; back into one row when it is
    /// wide enough again. Writes the new rows into `toolbars`. True when the
    /// rows must be laid out anew: a row changed, or a toolbar's last place
    /// reaches past the window's edge (the dock manager keeps a place as a
    /// pixel offset from a wider layout).
    bool fitToolbarRows(std::vector<Toolbar>& toolbars, int windowWidth);

private:
    Size normalSize;
    bool maximisedSeen = false;
    bool followsFrame = true;
    /// The column's width as `fitSideDock` last left it; 0 not yet.
    int sideDockWidth = 0;
    bool panesFollowFrame = true;
    /// Pane id -> the share `fitSidePanes` last gave it.
    std::map<int, int> givenShares;
    /// Toolbar id -> the row this moved it to, below the first.
    std::map<int, int> wrappedRows;
};

} // namespace GUI
