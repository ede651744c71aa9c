#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <list>
#include <memory>

namespace ProcessingEngine
{
/// The objects a pool keeps (image buffers, frame buffers), filed in N lists,
/// one per size class, each least recently handed out first. An object is
/// idle when nobody but its list holds it. Owned by its pool, used from the
/// engine's OpenGL thread only; class indices are the pool's and must be
/// below N.
template <class T, std::size_t N>
class SizeClassLists
{
public:
    /// Takes out of list k the first idle object that `fits` accepts; empty
    /// when there is none.
    template <class Fits>
    std::shared_ptr<T> takeIdle(std::size_t k, const Fits& fits)
    {
        auto& list = lists[k];
        for (auto it = list.begin(); it != list.end(); ++it) {
            // Held by the list alone.
            if (it->use_count() == 1 && fits(**it)) {
                std::shared_ptr<T> object = *it;
                list.erase(it);
                return object;
            }
        }
        return nullptr;
    }

    /// Whether list k holds an idle object that `fits` accepts.
    template <class Fits>
    bool hasIdle(std::size_t k, const Fits& fits) const
    {
        const auto& list = lists[k];
        return std::any_of(list.begin(), list.end(),
                           [&](const std::shared_ptr<T>& object) { return object.use_count() == 1 && fits(*object); });
    }

    /// Files the object at the back of list k, as the most recently handed
    /// out.
    void append(std::size_t k, std::shared_ptr<T> object) { lists[k].push_back(std::move(object)); }

    /// Moves the object to the back of list k; nothing when it is not there.
    void moveToBack(std::size_t k, const std::shared_ptr<T>& object)
    {
        auto& list = lists[k];
        const auto it = std::find(list.begin(), list.end(), object);
        if (it != list.end())
            list.splice(list.end(), list, it);
    }

    /// The number of objects in all lists.
    std::size_t count() const
    {
        std::size_t total = 0;
        for (const auto& list : lists)
            total += list.size();
        return total;
    }

    /// Drops every object; those still in use live on with their users.
    void clear()
    {
        for (auto& list : lists)
            list.clear();
    }

private:
    std::array<std::list<std::shared_ptr<T>>, N> lists;
};
} // namespace ProcessingEngine
