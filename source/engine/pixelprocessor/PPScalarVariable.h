#pragma once

#include "engine/pixelprocessor/PPScalar.h"
#include "engine/pixelprocessor/PPVariable.h"

namespace ProcessingEngine
{
/// A scalar variable (made by the loop-merging workaround for its counter).
class PPScalarVariable : public PPVariable, public PPScalar
{
public:
    /// An int variable unless another element type (1 to 4) is given; other
    /// element types throw `PPE_UNKNOWN_ERROR`.
    PPScalarVariable(const char* declaredName, PixelProcessor* owner, int elementType = 2);
    /// Copy form: same name and element type in `owner`.
    PPScalarVariable(PixelProcessor* owner, const PPScalarVariable& source);
    ~PPScalarVariable() override = default;

    int getDataType() const override;
    int getNumElements() const override { return 1; }
    int getElementType() const override { return elementType; }
    std::shared_ptr<PPDataObject> clone(PixelProcessor* owner) const override;

    /// The scalar constant false, 0, 0.0f or 0.0 of the element type.
    std::shared_ptr<PPConstant> createDefaultValue() const override;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override { return PPObject::getPixelProcessor(); }

    const char* getClassName() const override { return "ProcessingEngine::PPScalarVariable"; }
};
} // namespace ProcessingEngine
