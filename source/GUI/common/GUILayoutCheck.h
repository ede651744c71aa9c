#pragma once

#include <cstddef>
#include <string_view>

namespace GUI
{

/// Decides whether a layout text read from a file may be handed to the
/// toolkit's dock manager. The dock manager trusts its input: a huge layer
/// number makes it loop for ever, a long text takes quadratic time and a
/// key it does not know stops the program with an assertion. A layout file is
/// outside input (it may come from anywhere), so only texts of the form the
/// dock manager itself writes pass:
///
/// - at most `kMaxBytes` bytes and `kMaxRecords` records, no control
///   characters (DEL included);
/// - "layout2", then records separated by "|", ending at the first empty
///   record with nothing after it;
/// - a record is either "dock_size(D,L,R)=S" or a pane's fields "key=value"
///   separated by ";", each key at most once, from name, caption (any text),
///   state, dir, layer, row, pos, prop, bestw, besth, minw, minh, maxw, maxh,
///   floatx, floaty, floatw and floath (plain decimal integers);
/// - directions 0 to 5, layers and rows 0 to `kMaxLayer`, sizes -1 to
///   `kMaxExtent`, floating positions within plus or minus `kMaxExtent`,
///   positions in a row 0 to `kMaxExtent`, proportions 0 to `kMaxProportion`;
/// - the picture display's pane (`kDisplayPaneName`) is named and not hidden,
///   and no other pane is maximised (which would hide it).
///
/// Records and fields are judged as the dock manager splits them, escapes
/// included: it unescapes "\|" and "\;" once over the whole text and once
/// more in each pane record, so "\;" in a pane record ends a field there
/// and only "\\;" puts a ";" into a name or caption.
///
/// Window-free; the check takes time linear in the text's length.
class GUILayoutCheck
{
public:
    /// Far above any real layout (a few kilobytes); also the largest layout
    /// file that is read at all.
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    static constexpr std::size_t kMaxRecords = 256;
    static constexpr long long kMaxLayer = 99;
    static constexpr long long kMaxExtent = 100000;
    static constexpr long long kMaxProportion = 100000000;
    /// The main frame's pane of the picture display.
    static constexpr std::string_view kDisplayPaneName = "MainIDP";

    static bool isAcceptable(std::string_view text);
};

} // namespace GUI
