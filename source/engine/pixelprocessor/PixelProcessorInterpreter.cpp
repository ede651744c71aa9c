/*
 * Keeps the working state for evaluating program nodes on the CPU: a table from data object to one
 * constant per array element, and an optional trace. Control passes from evaluate into the node,
 * which receives this interpreter and can use the table through getValue and setValue. A table
 * entry appears with the first store to its object, sized by the array length at that moment, and
 * stays until reset.
 */
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPDataObject.h"
#include "engine/pixelprocessor/PPOperation.h"
#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
[[noreturn]] void outOfBounds()
{
    throw PixelProcessorException(PPE_COMPILATION_FAILED, "Array index is out of bounds");
}
} // namespace

PixelProcessorInterpreter::PixelProcessorInterpreter(bool tracing) : tracing(tracing) {}

PixelProcessorInterpreter::~PixelProcessorInterpreter() = default;

std::shared_ptr<PPConstant> PixelProcessorInterpreter::evaluate(PPOperation& operation, bool substituteDefaults,
                                                                bool freezeUniforms)
{
    if (tracing) {
        // Recorded before the evaluation, so an operation that throws or answers empty is in the
        // trace too.
        trace.push_back({operation.sharedAs<PPOperation>(), substituteDefaults, freezeUniforms});
    }
    return operation.evaluate(*this, substituteDefaults, freezeUniforms);
}

void PixelProcessorInterpreter::reset()
{
    values.clear();
    // getTrace answers a reference to this vector, so a caller that replays after a reset must
    // copy the trace first.
    trace.clear();
}

std::shared_ptr<PPConstant> PixelProcessorInterpreter::replay(const Trace& entries)
{
    // The entries may be this interpreter's own trace, which grows while it
    // is replayed with tracing on.
    const Trace copy = entries;
    std::shared_ptr<PPConstant> last;
    for (const TraceEntry& entry : copy) {
        last = evaluate(*entry.operation, entry.substituteDefaults, entry.freezeUniforms);
    }
    return last;
}

std::shared_ptr<PPConstant> PixelProcessorInterpreter::getValue(const PPDataObject& data, int index, bool create)
{
    const auto found = values.find(&data);
    if (found != values.end()) {
        if (index < 0 || index >= static_cast<int>(found->second.size())) {
            outOfBounds();
        }
        if (found->second[static_cast<size_t>(index)]) {
            return found->second[static_cast<size_t>(index)];
        }
    }
    // Reached for an object without an entry or for an empty element. Without an entry the index
    // is still unchecked: index 5 of a 3-element variable answers empty here, but with create it
    // is refused by setValue.
    if (!create) {
        return nullptr;
    }
    const auto* variable = dynamic_cast<const PPVariable*>(&data);
    if (!variable) {
        return nullptr;
    }
    std::shared_ptr<PPConstant> initial = variable->createDefaultValue();
    setValue(data, index, initial);
    return initial;
}

void PixelProcessorInterpreter::setValue(const PPDataObject& data, int index, const std::shared_ptr<PPConstant>& value)
{
    const auto found = values.find(&data);
    if (found != values.end()) {
        if (index < 0 || index >= static_cast<int>(found->second.size())) {
            outOfBounds();
        }
        found->second[static_cast<size_t>(index)] = value;
        return;
    }
    const int length = data.getArrayLength();
    if (index < 0 || index >= length) {
        outOfBounds();
    }
    // The other elements start as null, which getValue treats as having no value yet.
    std::vector<std::shared_ptr<PPConstant>> entry(static_cast<size_t>(length));
    entry[static_cast<size_t>(index)] = value;
    values.emplace(&data, std::move(entry));
}
} // namespace ProcessingEngine
