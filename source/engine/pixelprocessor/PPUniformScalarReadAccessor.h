#pragma once

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPScalar.h"
#include "engine/pixelprocessor/PPUniformAccessor.h"

namespace ProcessingEngine
{
/// Read accessor of a scalar uniform parameter, with an optional array index.
/// A parameter of another data type is refused with `PPE_UNKNOWN_ERROR`
/// "Attempted to treat a non-scalar uniform parameter as a scalar".
class PPUniformScalarReadAccessor : public PPDataReadAccessor, public PPUniformAccessor, public PPScalar
{
public:
    PPUniformScalarReadAccessor(const std::shared_ptr<PPUniformParameter>& parameter, PixelProcessor* owner,
                                const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPUniformScalarReadAccessor() override = default;

    /// `PixelProcessorImpl::generateUniformRead`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    int getDataType() const override;
    int getNumElements() const override { return 1; }
    /// The parameter's current element type.
    int getElementType() const override;
    std::shared_ptr<PPUniformParameter> getUniformParameter() const override { return parameter; }

    const char* getClassName() const override { return "ProcessingEngine::PPUniformScalarReadAccessor"; }
};
} // namespace ProcessingEngine
