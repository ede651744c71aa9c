#include "GUI/common/FrameSizeModel.h"

namespace GUI
{

FrameSizeModel::FrameSizeModel(Size made) : normalSize(made) {}

void FrameSizeModel::maximised()
{
    maximisedSeen = true;
}

bool FrameSizeModel::resized(Size size, Size least, bool isMaximised, bool isMinimised)
{
    if (isMinimised)
        return false;
    if (isMaximised) {
        maximisedSeen = true;
        return false;
    }
    if (size.width >= least.width && size.height >= least.height) {
        normalSize = size;
        maximisedSeen = false;
        return false;
    }
    // Sizes like it while the frame comes up are not restores.
    if (!maximisedSeen)
        return false;
    maximisedSeen = false;
    return true;
}

bool FrameSizeModel::unmaximised(Size size, Size least)
{
    if (!maximisedSeen || (size.width >= least.width && size.height >= least.height))
        return false;
    maximisedSeen = false;
    return true;
}

void FrameSizeModel::followBuiltInSideDock(bool builtIn)
{
    followsFrame = builtIn;
    sideDockWidth = 0;
}

int FrameSizeModel::fitSideDock(int now, int wanted)
{
    if (!followsFrame || now == 0 || wanted == 0)
        return 0;
    // A width neither this nor the layout gave: the person's own.
    if (sideDockWidth != 0 && now != sideDockWidth && now != wanted) {
        followsFrame = false;
        return 0;
    }
    sideDockWidth = wanted;
    return now == wanted ? 0 : wanted;
}

bool FrameSizeModel::fitToolbarRows(std::vector<Toolbar>& toolbars, int windowWidth)
{
    int row = 0;
    int used = 0;
    bool changed = false;
    for (Toolbar& toolbar : toolbars) {
        const auto wrapped = wrappedRows.find(toolbar.id);
        const bool shared = toolbar.inTopLayer &&
                            (toolbar.row == 0 || (wrapped != wrappedRows.end() && wrapped->second == toolbar.row));
        if (!shared)
            continue;
        if (used > 0 && used + toolbar.width > windowWidth) {
            ++row;
            used = 0;
        }
        used += toolbar.width;
        changed = changed || toolbar.row != row || toolbar.right >= windowWidth;
        toolbar.row = row;
        if (row > 0)
            wrappedRows[toolbar.id] = row;
        else
            wrappedRows.erase(toolbar.id);
    }
    return changed;
}

} // namespace GUI
