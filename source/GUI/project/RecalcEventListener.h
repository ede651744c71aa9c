#pragma once

namespace GUI
{

/// What an adjustment panel calls after every change of a parameter that the
/// preview depends on.
class RecalcEventListener
{
public:
    virtual ~RecalcEventListener() = default;
    virtual void recalculateEventOccurred() = 0;
};

} // namespace GUI
