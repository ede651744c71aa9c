#pragma once

#include "engine/pixelprocessor/PPOperation.h"

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class PPVariable;

/// The statement list of the language: the variables declared in the block
/// and the operations executed in order. The operations are the block's
/// operands (any `PPOperation` may replace one). A block never deletes nodes
/// held elsewhere.
class PPCodeBlock : public PPOperation
{
public:
    explicit PPCodeBlock(PixelProcessor* owner);
    ~PPCodeBlock() override = default;

    /// `PixelProcessorImpl::generateCodeBlockBegin`, the body, then
    /// `PixelProcessorImpl::generateCodeBlockEnd`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    /// Replaces operation `index` by any operation; an index outside the
    /// operations throws `PPE_UNKNOWN_ERROR` "Invalid operation index".
    void setOperand(int index, const std::shared_ptr<PPOperation>& operation) override;
    int getNumOperands() const override;
    std::shared_ptr<PPOperation> getOperand(int index) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    /// Appends a variable; null throws `PPE_UNKNOWN_ERROR` "a NULL pointer was
    /// passed to ProcessingEngine::PPCodeBlock::addVariable".
    virtual void addVariable(const std::shared_ptr<PPVariable>& variable);

    /// Removes the first entry that is this very variable; false when the
    /// block does not declare it.
    virtual bool removeVariable(const std::shared_ptr<PPVariable>& variable);

    /// Appends an operation. Trailing statements that the new operation uses
    /// as operands (directly or indirectly) and that are also held elsewhere
    /// leave the block first: they live on as operands only. The examination
    /// stops at the first trailing statement that only the block holds or that
    /// the new operation does not use. Null throws `PPE_UNKNOWN_ERROR` "a NULL
    /// pointer was passed to ProcessingEngine::PPCodeBlock::addOperation".
    virtual void addOperation(const std::shared_ptr<PPOperation>& operation);

    /// Removes and returns the last operation; empty (and nothing changes) on
    /// an empty block.
    virtual std::shared_ptr<PPOperation> popOperation();

    /// `PixelProcessorImpl::emitDataType` for every variable, then every
    /// operation's `generateCode`: variables are declared at the top.
    virtual void generateBody(PixelProcessorImpl& generator, PPCompilerState& state);

    virtual void cloneVariablesInto(PPCodeBlock& target) const;
    virtual void cloneOperationsInto(PPCodeBlock& target) const;
    /// Moves this block's variables and operations to the end of `target`'s,
    /// in order and without absorbing anything; this block is left empty.
    /// Used by the loop merging of the driver workarounds.
    void moveBodyInto(PPCodeBlock& target);

    const std::vector<std::shared_ptr<PPVariable>>& getVariables() const { return variables; }
    const std::vector<std::shared_ptr<PPOperation>>& getOperations() const { return operations; }

    const char* getClassName() const override { return "ProcessingEngine::PPCodeBlock"; }

protected:
    std::vector<std::shared_ptr<PPVariable>> variables;
    std::vector<std::shared_ptr<PPOperation>> operations;
};

/// A for loop: a code block whose operations are the loop body, with an
/// initialisation, a condition and an increment in its header. Operands 0,
/// 1 and 2 are the header operations, operand k >= 3 is body operation k - 3.
/// Loops are made by the driver workarounds and by cloning; the header
/// operations are stored unchecked.
class PPForLoop : public PPCodeBlock
{
public:
    PPForLoop(PixelProcessor* owner, const std::shared_ptr<PPOperation>& init,
              const std::shared_ptr<PPOperation>& condition, const std::shared_ptr<PPOperation>& increment);
    ~PPForLoop() override = default;

    /// `PixelProcessorImpl::generateForLoopBegin` with the header, the body,
    /// then `PixelProcessorImpl::generateForLoopEnd`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    /// Index 0, 1 or 2 replaces only that header operation; 3 and above body
    /// operation index - 3; anything else throws "Invalid operation index".
    void setOperand(int index, const std::shared_ptr<PPOperation>& operation) override;
    int getNumOperands() const override;
    std::shared_ptr<PPOperation> getOperand(int index) const override;
    /// Runs the initialisation, then body and increment while the condition
    /// holds (a value other than 0). A condition without a value throws
    /// `PPE_COMPILATION_FAILED` "The condition of a loop could not be
    /// evaluated" (or "A loop without a condition cannot be evaluated"); there
    /// is no limit on the number of runs.
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    virtual std::shared_ptr<PPOperation> getInit() const { return init; }
    virtual std::shared_ptr<PPOperation> getCondition() const { return condition; }
    virtual std::shared_ptr<PPOperation> getIncrement() const { return increment; }

    const char* getClassName() const override { return "ProcessingEngine::PPForLoop"; }

private:
    std::shared_ptr<PPOperation> init;
    std::shared_ptr<PPOperation> condition;
    std::shared_ptr<PPOperation> increment;
};
} // namespace ProcessingEngine
