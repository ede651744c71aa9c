#pragma once

#include "engine/pixelprocessor/PPVectorReadAccessor.h"

#include <vector>

namespace ProcessingEngine
{
/// The vector constructor of the language (vec4(x, y, z, w)): a vector of a
/// chosen element type built from its operands in component order, each
/// converted to that type. The cast keeps its full component count beside an
/// optional swizzle, so a swizzled cast still constructs its whole vector and
/// then selects from it.
class PPVectorCastOperation : public PPVectorReadAccessor
{
public:
    /// A 4-element vector from four one-element operands (checked in the
    /// order x, y, z, w, else `PPE_UNKNOWN_ERROR` "Invalid parameters passed to
    /// ProcessingEngine::PPVectorCastOperation::PPVectorCastOperation").
    PPVectorCastOperation(int elementType, PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& x,
                          const std::shared_ptr<PPDataReadAccessor>& y, const std::shared_ptr<PPDataReadAccessor>& z,
                          const std::shared_ptr<PPDataReadAccessor>& w);
    /// The general form (cloning and swizzling): `numComponents` (1 to 4)
    /// components seen through `swizzle`, which is checked against that count.
    PPVectorCastOperation(int numComponents, int elementType, const PPSwizzle& swizzle, PixelProcessor* owner,
                          const std::vector<std::shared_ptr<PPDataReadAccessor>>& operands);
    ~PPVectorCastOperation() override = default;

    /// `PixelProcessorImpl::generateVectorCast`, or
    /// `generateSwizzledVectorCast` with a swizzle, with the full component
    /// count.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    /// A cast over the same operand nodes seen through `swizzle` (which
    /// replaces this cast's own).
    std::shared_ptr<PPVectorReadAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    /// The number of components the cast constructs (before any swizzle).
    int getNumComponents() const { return numComponents; }

    const char* getClassName() const override { return "ProcessingEngine::PPVectorCastOperation"; }

private:
    int numComponents;
};
} // namespace ProcessingEngine
