#include "GUI/common/FrameSizeModel.h"

#include <algorithm>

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
    panesFollowFrame = builtIn;
    givenShares.clear();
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

std::vector<int> FrameSizeModel::fitSidePanes(int height, const std::vector<SidePane>& panes)
{
    if (!panesFollowFrame || height <= 0 || panes.empty())
        return {};
    // A share neither this nor the layout gave: a person's own split.
    for (const SidePane& pane : panes) {
        const auto given = givenShares.find(pane.id);
        if (given != givenShares.end() && given->second != pane.proportion) {
            panesFollowFrame = false;
            return {};
        }
    }
    std::vector<int> shares;
    int left = height;
    for (const SidePane& pane : panes) {
        shares.push_back(std::max(0, pane.least));
        left -= shares.back();
    }
    if (left < 0) {
        // Not even the least heights fit: in their ratio.
        int total = 0;
        for (int share : shares)
            total += share;
        for (int& share : shares)
            share = total > 0 ? share * height / total : height / static_cast<int>(shares.size());
        left = 0;
    }
    for (std::size_t i = 0; i < panes.size() && left > 0; ++i) {
        const int more = std::min(left, std::max(0, panes[i].wanted - shares[i]));
        shares[i] += more;
        left -= more;
    }
    shares.back() += left;
    // The dock manager takes no share of 0.
    for (int& share : shares)
        share = std::max(share, 1);
    givenShares.clear();
    for (std::size_t i = 0; i < panes.size(); ++i)
        givenShares[panes[i].id] = shares[i];
    bool changed = false;
    for (std::size_t i = 0; i < panes.size(); ++i)
        changed = changed || shares[i] != panes[i].proportion;
    return changed ? shares : std::vector<int>{};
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
