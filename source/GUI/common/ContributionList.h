#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace GUI
{

/// The order in which the main frame lays out what its subsystems
/// contribute (menu items, tools, panes), kept apart from the toolkit so the
/// rule is tested on its own: each contribution names its place (a menu, a
/// toolbar, the dock) and a rank in that place; a place lists its
/// contributions by rank, and equal ranks in the order they were added. So a
/// subsystem claims its slot between the frame's own items by a rank, and the
/// frame does not change when one is added. Holds the values by copy.
template <class T>
class ContributionList
{
public:
    void add(const std::string& place, int rank, T value) { entries.push_back(Entry{place, rank, std::move(value)}); }

    /// The contributions to `place` in their order; pointers into this list,
    /// valid until the next `add`.
    std::vector<const T*> at(const std::string& place) const
    {
        std::vector<const Entry*> found;
        for (const Entry& entry : entries)
            if (entry.place == place)
                found.push_back(&entry);
        std::stable_sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->rank < b->rank; });
        std::vector<const T*> values;
        values.reserve(found.size());
        for (const Entry* entry : found)
            values.push_back(&entry->value);
        return values;
    }

    bool empty() const { return entries.empty(); }

private:
    struct Entry
    {
        std::string place;
        int rank;
        T value;
    };
    std::vector<Entry> entries;
};

} // namespace GUI
