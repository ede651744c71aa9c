/*
 * Replays recorded interpreter traces to find a loop's start, step and bound as they stand now,
 * then hands the three ints to `PixelProcessorGPUWorkarounds` for the count. One interpreter
 * serves the three replays in turn and is reset between them. Each value must come back as a
 * scalar int constant; the first that does not ends the calculation with -1, before any later
 * trace is replayed.
 */
#include "engine/pixelprocessor/PPForLoopIterationsCalculator.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PixelProcessorGPUWorkarounds.h"

namespace ProcessingEngine
{
bool scalarIntValue(const std::shared_ptr<PPConstant>& value, int& result)
{
    // `result` is written only on success, so after a false answer the caller's variable still
    // holds its former value.
    PPConstantValue read;
    if (!value || !readConstantValue(*value, read) || read.dataType != PPDT_SCALAR || read.elementType != PPET_INT ||
        read.numElements != 1)
        return false;
    result = read.asInt(0);
    return true;
}

PPForLoopIterationsCalculator::PPForLoopIterationsCalculator(const std::shared_ptr<PPScalarVariable>& loopVariable,
                                                             PixelProcessorInterpreter::Trace startTrace,
                                                             PixelProcessorInterpreter::Trace stepTrace,
                                                             PixelProcessorInterpreter::Trace endTrace,
                                                             int conditionKind, bool variableOnLeft)
    : loopVariable(loopVariable), startTrace(std::move(startTrace)), stepTrace(std::move(stepTrace)),
      endTrace(std::move(endTrace)), conditionKind(conditionKind), variableOnLeft(variableOnLeft)
{}

PPForLoopIterationsCalculator::~PPForLoopIterationsCalculator() = default;

int PPForLoopIterationsCalculator::calculate(int& start, int& step) const
{
    PixelProcessorInterpreter interpreter(false);
    if (!scalarIntValue(interpreter.replay(startTrace), start))
        return -1;
    interpreter.reset();
    interpreter.replay(stepTrace);
    // The step is what the loop variable holds after the replay, not the replay's own result as
    // for start and bound. An unreadable step becomes 0, so that it leaves by the same return as a
    // real step of 0.
    if (!scalarIntValue(interpreter.getValue(*loopVariable, 0, false), step))
        step = 0;
    if (step == 0)
        return -1;
    interpreter.reset();
    int end = 0;
    if (!scalarIntValue(interpreter.replay(endTrace), end))
        return -1;
    return PixelProcessorGPUWorkarounds::calcIterationCount(step, start, end, conditionKind, variableOnLeft);
}
} // namespace ProcessingEngine
