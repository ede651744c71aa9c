#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

namespace ProcessingEngine
{
class PPConstant;
class PPDataObject;
class PPOperation;

/// Evaluates constant parts of a program on the CPU for the passes that
/// rework programs before compilation: loop bounds and iteration counts, and
/// the folding that subtree matching needs. It runs no image data; each node
/// evaluates itself (`PPOperation::evaluate`) and uses the interpreter for a
/// table of the current values of data objects and an optional trace of the
/// operations handed to it, which can be replayed later in a fresh state.
///
/// Values are shared constant nodes; storing a value never copies it, and an
/// empty pointer means "no value". Values persist until `reset`. Made on the
/// stack of one pass; GUI thread only. Data objects are keyed by identity and
/// must outlive the interpreter's use of them.
class PixelProcessorInterpreter
{
public:
    /// One operation handed to `evaluate`, with the flags it was evaluated
    /// with. The entry keeps the operation alive.
    struct TraceEntry
    {
        std::shared_ptr<PPOperation> operation;
        bool substituteDefaults;
        bool freezeUniforms;
    };
    using Trace = std::vector<TraceEntry>;

    explicit PixelProcessorInterpreter(bool tracing);
    virtual ~PixelProcessorInterpreter();

    PixelProcessorInterpreter(const PixelProcessorInterpreter&) = delete;
    PixelProcessorInterpreter& operator=(const PixelProcessorInterpreter&) = delete;

    /// The operation's value (`PPOperation::evaluate` with these flags), after
    /// recording it in the trace when tracing. Nested evaluations of operands
    /// go to the nodes directly and are not recorded. An operation that cannot
    /// be evaluated answers empty; failures of the nodes pass through.
    virtual std::shared_ptr<PPConstant> evaluate(PPOperation& operation, bool substituteDefaults, bool freezeUniforms);
    /// Empties the value table and the trace; tracing stays as constructed.
    virtual void reset();
    virtual const Trace& getTrace() const { return trace; }
    /// Evaluates the entries in order through `evaluate`, each with its own
    /// flags, and answers the last result (empty for an empty trace).
    virtual std::shared_ptr<PPConstant> replay(const Trace& entries);
    /// The value of element `index` of `data`. Without one: with `create`, the
    /// variable's zero value (stored and answered; data objects that are not
    /// variables have none), else empty. An index outside a known entry throws
    /// `PixelProcessorException` `PPE_COMPILATION_FAILED` "Array index is out
    /// of bounds".
    virtual std::shared_ptr<PPConstant> getValue(const PPDataObject& data, int index, bool create);
    /// Stores `value` (possibly empty: the element is then unknown again) at
    /// element `index`; the same refusal as `getValue` for an index outside the
    /// data object's array, and the table is unchanged then.
    virtual void setValue(const PPDataObject& data, int index, const std::shared_ptr<PPConstant>& value);

    bool isTracing() const { return tracing; }

private:
    std::unordered_map<const PPDataObject*, std::vector<std::shared_ptr<PPConstant>>> values;
    Trace trace;
    bool tracing;
};
} // namespace ProcessingEngine
