#pragma once

#include "GUI/gestures/GEEventDispatcher.h"
#include "GUI/gestures/GEEventHandler.h"
#include "GUI/gestures/GEEventStatus.h"
#include "foundation/Exception.h"

#include <algorithm>
#include <list>
#include <memory>

namespace GUI
{

/// The ordered handlers of one emitter: an on-top list, called first in the
/// order of adding, and a normal list, called newest first. The same handler
/// may stand in the lists more than once.
///
/// Handlers may add or remove any handler (themselves included) while a
/// dispatch runs: a removal during a walk only empties the entry, and the
/// emptied entries are dropped when the outermost walk ends, so the walk never
/// steps onto an erased entry. GUI thread only.
template <class H>
class GEEventHandlerStack
{
public:
    GEEventHandlerStack() = default;
    GEEventHandlerStack(const GEEventHandlerStack&) = delete;
    GEEventHandlerStack& operator=(const GEEventHandlerStack&) = delete;
    virtual ~GEEventHandlerStack() = default;

    /// Empties the on-top list, then the normal list, releasing every handler.
    virtual void clear()
    {
        if (walkDepth > 0) {
            for (auto& entry : onTopList)
                entry.reset();
            for (auto& entry : normalList)
                entry.reset();
            pendingErase = true;
            return;
        }
        onTopList.clear();
        normalList.clear();
    }

    /// On top: appended to the on-top list; otherwise inserted at the front of
    /// the normal list. A null handler is ignored.
    void addHandler(const std::shared_ptr<H>& handler, bool onTop)
    {
        if (!handler)
            return;
        if (onTop)
            onTopList.push_back(handler);
        else
            normalList.push_front(handler);
    }

    /// Removes the first entry holding the same object, searching the normal
    /// list from its front, then the on-top list; false when there was none.
    bool removeHandler(const std::shared_ptr<H>& handler)
    {
        if (!handler)
            return false;
        return removeFrom(normalList, handler) || removeFrom(onTopList, handler);
    }

    /// Entries of the on-top list, plus those of the normal list unless
    /// onTopOnly; with enabledOnly only entries whose handler is enabled.
    int countHandlers(bool enabledOnly, bool onTopOnly) const
    {
        int count = countIn(onTopList, enabledOnly);
        if (!onTopOnly)
            count += countIn(normalList, enabledOnly);
        return count;
    }

    /// Whether the same object stands in either list.
    bool hasHandler(const std::shared_ptr<H>& handler) const
    {
        if (!handler)
            return false;
        return std::find(normalList.begin(), normalList.end(), handler) != normalList.end() ||
               std::find(onTopList.begin(), onTopList.end(), handler) != onTopList.end();
    }

    bool isEmpty() const { return countHandlers(false, false) == 0; }

    /// Delivers one event and returns the final status. Throws `Exception` of
    /// kind ET_INVALID_PARAMETERS "Invalid event status." when a status outside
    /// 0..3 reaches a further enabled handler; a remembered fallback handler
    /// then keeps its flag until the next dispatch of this stack.
    int dispatch(GEEventDispatcher<H>& dispatcher)
    {
        if (fallbackHandler) {
            fallbackHandler->setFallbackRequested(false);
            fallbackHandler.reset();
        }
        WalkGuard guard(*this);
        int status = GES_IGNORED;
        if (walk(onTopList, dispatcher, status) || walk(normalList, dispatcher, status))
            return GES_STOP;
        if (fallbackHandler) {
            std::shared_ptr<H> handler = std::move(fallbackHandler);
            fallbackHandler.reset();
            if (status == GES_IGNORED) {
                // The handler's request flag is still set during this second call.
                try {
                    status = dispatcher.invoke(handler);
                } catch (...) {
                    handler->setFallbackRequested(false);
                    throw;
                }
            }
            handler->setFallbackRequested(false);
        }
        return status;
    }

private:
    using List = std::list<std::shared_ptr<H>>;

    /// Counts the walks in progress; erasing is deferred while it is above 0.
    struct WalkGuard
    {
        explicit WalkGuard(GEEventHandlerStack& stack) : stack(stack) { ++stack.walkDepth; }
        ~WalkGuard()
        {
            if (--stack.walkDepth == 0 && stack.pendingErase) {
                stack.pendingErase = false;
                stack.onTopList.remove(nullptr);
                stack.normalList.remove(nullptr);
            }
        }
        GEEventHandlerStack& stack;
    };

    /// Walks one list; true when the walk must end with `GES_STOP`.
    bool walk(List& list, GEEventDispatcher<H>& dispatcher, int& status)
    {
        for (auto it = list.begin(); it != list.end();) {
            // Hold the handler and step on before calling it, so that it may
            // remove itself (or others) during its call.
            std::shared_ptr<H> handler = *it;
            ++it;
            if (!handler || !handler->isEnabled())
                continue;
            handler->setFallbackRequested(false);
            switch (status) {
            case GES_IGNORED:
                status = dispatcher.invoke(handler);
                break;
            case GES_SEEN: {
                const int result = dispatcher.invoke(handler);
                if (result >= GES_TAKEN)
                    status = result;
                break;
            }
            case GES_TAKEN:
                if (isGestureHandler(handler.get())) {
                    const int result = dispatcher.invoke(handler);
                    if (result > GES_TAKEN)
                        status = result;
                }
                break;
            case GES_STOP:
                if (fallbackHandler) {
                    fallbackHandler->setFallbackRequested(false);
                    fallbackHandler.reset();
                }
                return true;
            default:
                throw Exception(ET_INVALID_PARAMETERS, "Invalid event status.");
            }
            if (status < GES_SEEN && handler->isFallbackRequested()) {
                if (!fallbackHandler)
                    fallbackHandler = handler;
                else
                    handler->setFallbackRequested(false);
            }
        }
        return false;
    }

    bool removeFrom(List& list, const std::shared_ptr<H>& handler)
    {
        auto it = std::find(list.begin(), list.end(), handler);
        if (it == list.end())
            return false;
        if (walkDepth > 0) {
            it->reset();
            pendingErase = true;
        } else {
            list.erase(it);
        }
        return true;
    }

    static int countIn(const List& list, bool enabledOnly)
    {
        int count = 0;
        for (const auto& handler : list)
            if (handler && (!enabledOnly || handler->isEnabled()))
                ++count;
        return count;
    }

    List onTopList;
    List normalList;
    std::shared_ptr<H> fallbackHandler;
    int walkDepth = 0;
    bool pendingErase = false;
};

} // namespace GUI
