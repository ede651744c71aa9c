#pragma once

#include "engine/pixelprocessor/PPCodeBlock.h"

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class PPDataObject;
struct PPOperandTypeSpec;

/// A function of a program: a code block with a fixed-length parameter list
/// (entries start empty) and an optional return type shared with its clones.
/// A function constructed with the name "main" takes "main" as its object
/// name: it is the program's entry point.
class PPFunction : public PPCodeBlock
{
public:
    /// `name` may be null; only "main" has an effect.
    PPFunction(PixelProcessor* owner, int numParameters, const std::shared_ptr<const PPOperandTypeSpec>& returnType,
               const char* name);
    ~PPFunction() override = default;

    /// `PixelProcessorImpl::generateFunctionBegin`, the body, then
    /// `PixelProcessorImpl::generateFunctionEnd`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    /// A function is never evaluated as a whole: no constant.
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    /// Empty for "main".
    virtual std::shared_ptr<const PPOperandTypeSpec> getReturnType() const { return returnType; }

    const std::vector<std::shared_ptr<PPDataObject>>& getParameters() const { return parameters; }

    const char* getClassName() const override { return "ProcessingEngine::PPFunction"; }

private:
    std::vector<std::shared_ptr<PPDataObject>> parameters;
    std::shared_ptr<const PPOperandTypeSpec> returnType;
};
} // namespace ProcessingEngine
