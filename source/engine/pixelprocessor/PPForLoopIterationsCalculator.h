#pragma once

#include "engine/pixelprocessor/PixelProcessorInterpreter.h"

#include <memory>

namespace ProcessingEngine
{
class PPScalarVariable;

/// Works out again, with the current uniform values, how often a loop runs,
/// from where and by which step: it replays the three interpreter traces that
/// were recorded when the loop's start, step and bound were first computed
/// (each trace holds the operations it needs alive). Made by the driver
/// workarounds for each loop of a merged nest; held by shared pointer by the
/// merged loop's updaters. GUI thread only.
class PPForLoopIterationsCalculator
{
public:
    /// `conditionKind` is the comparison of the loop condition (`PPOP_EQUAL`
    /// to `PPOP_GREATER_EQUAL`); `variableOnLeft` says whether the loop
    /// variable is its first operand.
    PPForLoopIterationsCalculator(const std::shared_ptr<PPScalarVariable>& loopVariable,
                                  PixelProcessorInterpreter::Trace startTrace,
                                  PixelProcessorInterpreter::Trace stepTrace, PixelProcessorInterpreter::Trace endTrace,
                                  int conditionKind, bool variableOnLeft);
    virtual ~PPForLoopIterationsCalculator();

    /// The number of iterations, with `start` and `step` set on the way; -1
    /// when a value is missing or not an int, when the step is 0 or when the
    /// loop would not end. Failures of the replayed nodes pass through.
    virtual int calculate(int& start, int& step) const;

private:
    std::shared_ptr<PPScalarVariable> loopVariable;
    PixelProcessorInterpreter::Trace startTrace;
    PixelProcessorInterpreter::Trace stepTrace;
    PixelProcessorInterpreter::Trace endTrace;
    int conditionKind;
    bool variableOnLeft;
};

/// An int read from a value: true for a scalar int constant.
bool scalarIntValue(const std::shared_ptr<PPConstant>& value, int& result);
} // namespace ProcessingEngine
