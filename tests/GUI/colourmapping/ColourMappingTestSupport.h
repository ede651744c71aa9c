#pragma once

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingListener.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/operators/SlowTaskScheduler.h"
#include "support/UndoHistory.h"

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Helpers of the colour-mapping model tests: a listener that records what it
// hears, the global history emptied between tests, the program-wide
// scheduler run until its probes are done.
namespace GUI
{
/// Readable rectangles in failure messages (found by argument lookup).
inline void PrintTo(const ImageRect& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace GUI

namespace ColourMappingTestSupport
{

using TestSupport::emptyGlobalHistory;

/// Runs the program-wide scheduler until no task is left (bounded, so a task
/// that never ends fails the test instead of hanging it).
inline void runProbes()
{
    const auto& scheduler = ProcessingEngine::SlowTaskScheduler::getInstance();
    int steps = 0;
    while (scheduler->process())
        ASSERT_LT(++steps, 1000) << "the probes do not finish";
}

/// One notification as heard.
struct Heard
{
    const GUI::ColourMapping* mapping;
    bool source;
    bool target;
    int userValue;
    bool operator==(const Heard& o) const
    {
        return mapping == o.mapping && source == o.source && target == o.target && userValue == o.userValue;
    }
};

inline void PrintTo(const Heard& h, std::ostream* out)
{
    *out << "{" << h.mapping << " source " << h.source << " target " << h.target << " user " << h.userValue << "}";
}

/// Records every notification in the order heard, and its own name so that
/// several listeners can share one log.
class RecordingListener : public GUI::ColourMappingListener
{
public:
    explicit RecordingListener(std::vector<std::string>* sharedLog = nullptr, std::string name = std::string())
        : sharedLog(sharedLog), name(std::move(name))
    {}

    void colourMappingChanged(GUI::ColourMapping* mapping, bool sourceChanged, bool targetChanged,
                              int userValue) override
    {
        heard.push_back({mapping, sourceChanged, targetChanged, userValue});
        if (sharedLog)
            sharedLog->push_back(name + " " + std::to_string(userValue));
    }

    std::vector<Heard> take()
    {
        std::vector<Heard> taken;
        taken.swap(heard);
        return taken;
    }

    std::vector<Heard> heard;

private:
    std::vector<std::string>* sharedLog;
    std::string name;
};

/// Expects two float vectors to agree within `tolerance` in every component.
inline void expectNear(const Eigen::Vector3f& got, const Eigen::Vector3f& want, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

inline void expectNear(const GUI::ColourMapping::Covariance& got, const Eigen::Matrix3f& want, float tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got(r, c), want(r, c), tolerance) << "element (" << r << ", " << c << ")";
}

} // namespace ColourMappingTestSupport
