#pragma once

#include "foundation/EnableSharedFromThis.h"

#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class PPCodeBlock;
class PPDataTypeDescriptor;
class PPFunction;
class PPOperation;
class PPUniformParameter;
class PPVariable;

/// One program of the pixel-processor language: typed input and output
/// sockets, uniform parameters, functions (the entry function "main" first)
/// and the building state through which client code appends variables and
/// operations to the current code block.
///
/// Held by shared pointer. After construction "main" is function 0 and the
/// current code block, and the code-block stack is never empty again. Nothing
/// removes sockets, uniforms or functions. Every failure throws
/// `PixelProcessorException` and changes nothing. Objects of another program
/// are refused (`PPE_OBJECT_ERROR`): their names would not exist in this
/// program's generated code.
class PixelProcessor : public EnableSharedFromThis<PixelProcessor>
{
public:
    /// Sizes the socket lists (entries empty until bound), sets the object
    /// counter to 1 and creates and opens "main" (which takes object number 1).
    PixelProcessor(int numInputs, int numOutputs);
    ~PixelProcessor() override;

    PixelProcessor(const PixelProcessor&) = delete;
    PixelProcessor& operator=(const PixelProcessor&) = delete;

    /// Writes each count whose destination is not null.
    virtual void getNumSockets(int* numInputs, int* numOutputs) const;
    virtual int getNumInputs() const;
    virtual int getNumOutputs() const;

    /// The bound descriptor whose declared name equals `name`, or empty.
    virtual std::shared_ptr<PPDataTypeDescriptor> getInputDescriptor(const std::string& name) const;
    /// Throws "Index out of bounds in ProcessingEngine::PixelProcessor::
    /// getInputDescriptor" or, for an unbound socket, "This operator is missing
    /// a descriptor" (both `PPE_OBJECT_ERROR`).
    virtual std::shared_ptr<PPDataTypeDescriptor> getInputDescriptor(int index) const;
    virtual std::shared_ptr<PPDataTypeDescriptor> getOutputDescriptor(const std::string& name) const;
    virtual std::shared_ptr<PPDataTypeDescriptor> getOutputDescriptor(int index) const;

    virtual int getNumUniformParameters() const;
    /// The first uniform parameter whose name equals `name` (by content), or
    /// empty.
    virtual std::shared_ptr<const PPUniformParameter> getUniformParameter(const std::string& name) const;
    virtual std::shared_ptr<PPUniformParameter> getUniformParameter(const std::string& name);
    /// Throws "Index out of bounds in ProcessingEngine::PixelProcessor::
    /// getUniformParameter" (`PPE_OBJECT_ERROR`).
    virtual std::shared_ptr<const PPUniformParameter> getUniformParameter(int index) const;
    virtual std::shared_ptr<PPUniformParameter> getUniformParameter(int index);

    virtual int getNumFunctions() const;
    /// Throws "Index out of bounds in ProcessingEngine::PixelProcessor::
    /// getFunction" (`PPE_OBJECT_ERROR`).
    virtual std::shared_ptr<PPFunction> getFunction(int index) const;

    /// Binds `descriptor` to socket `index` of `socketKind` (`PPST_INPUT` or
    /// `PPST_OUTPUT`). Checks in this order: null, index, descriptor already
    /// bound.
    void setSocketType(const std::shared_ptr<PPDataTypeDescriptor>& descriptor, int socketKind, int index);

    /// Appends to the uniform list (no check of names or duplicates); the
    /// position is the uniform index.
    void addUniformParameter(const std::shared_ptr<PPUniformParameter>& parameter);

    /// Declares a variable in the current code block.
    void addVariable(const std::shared_ptr<PPVariable>& variable);

    /// Appends an operation to the current code block
    /// (`PPCodeBlock::addOperation`).
    void addOperation(const std::shared_ptr<PPOperation>& operation);

    /// Appends a function and opens it: it becomes the current code block.
    /// Null throws `PPE_UNKNOWN_ERROR` "NULL pointer passed in
    /// ProcessingEngine::PixelProcessor::addFunction".
    void addFunction(const std::shared_ptr<PPFunction>& function);

    /// Closes the most recently opened function; it stays the current code
    /// block until another function is opened and stays part of the program.
    /// With no open function throws `PPE_OBJECT_ERROR` "Function stack
    /// underflow in ProcessingEngine::PixelProcessor::endFunction, called too
    /// often".
    void endFunction();

    /// The block that `addVariable` and `addOperation` append to.
    std::shared_ptr<PPCodeBlock> getCurrentCodeBlock() const;

private:
    friend class PPObject;
    // A rework shares the source's socket descriptors, replaces uniforms in
    // place and draws names after the source's.
    friend class PixelProcessorRework;

    [[noreturn]] static void throwForeignObject(const char* operation);
    std::shared_ptr<PPDataTypeDescriptor>
    checkedDescriptor(const std::vector<std::shared_ptr<PPDataTypeDescriptor>>& sockets, int index,
                      const char* operation) const;

    std::vector<std::shared_ptr<PPDataTypeDescriptor>> inputs;
    std::vector<std::shared_ptr<PPDataTypeDescriptor>> outputs;
    std::vector<std::shared_ptr<PPUniformParameter>> uniformParameters;
    std::vector<std::shared_ptr<PPFunction>> functions;
    std::vector<std::shared_ptr<PPFunction>> functionStack;
    std::vector<std::shared_ptr<PPCodeBlock>> codeBlockStack;
    /// Read and incremented by every object created for this program.
    int objectCounter = 1;
};
} // namespace ProcessingEngine
