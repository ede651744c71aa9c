#pragma once

#include "engine/pixelprocessor/PPMatrixReadAccessor.h"
#include "engine/pixelprocessor/PPUniformAccessor.h"

namespace ProcessingEngine
{
/// Read accessor of a matrix uniform parameter, whole or one element. The
/// size is the integer part of the square root of the component count. A
/// parameter of another data type is refused with `PPE_UNKNOWN_ERROR`
/// "Attempted to treat a non-matrix uniform parameter as a matrix".
class PPUniformMatrixReadAccessor : public PPMatrixReadAccessor, public PPUniformAccessor
{
public:
    PPUniformMatrixReadAccessor(const std::shared_ptr<PPUniformParameter>& parameter, PixelProcessor* owner,
                                const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    /// One element at constant indices (0 .. size - 1, else
    /// `PPE_COMPILATION_FAILED` "Matrix element indices outside the matrix").
    PPUniformMatrixReadAccessor(int row, int column, PixelProcessor* owner,
                                const std::shared_ptr<PPUniformParameter>& parameter,
                                const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    /// One element at indices given by accessors (not checked).
    PPUniformMatrixReadAccessor(const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                                const std::shared_ptr<PPDataReadAccessor>& columnIndex, PixelProcessor* owner,
                                const std::shared_ptr<PPUniformParameter>& parameter,
                                const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPUniformMatrixReadAccessor() override = default;

    /// `PixelProcessorImpl::generateUniformRead`, or for one element
    /// `generateUniformElementRead`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    std::shared_ptr<PPUniformParameter> getUniformParameter() const override { return parameter; }

    /// A new element read of the same parameter and array index.
    std::shared_ptr<PPDataReadAccessor> element(const std::shared_ptr<PPDataReadAccessor>& row,
                                                const std::shared_ptr<PPDataReadAccessor>& column) const override;
    /// As above at constant indices, range-checked.
    std::shared_ptr<PPDataReadAccessor> element(int row, int column) const override;
    using PPMatrixReadAccessor::element;

    const char* getClassName() const override { return "ProcessingEngine::PPUniformMatrixReadAccessor"; }
};
} // namespace ProcessingEngine
