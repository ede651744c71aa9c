#pragma once

#include "engine/pixelprocessor/PPSwizzle.h"
#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PPVector.h"

namespace ProcessingEngine
{
class PPVectorVariableReadAccessor;

/// A vector variable of 1 to 4 elements (data type `PPDT_VECTOR` also for one
/// element). Its read and write requests make new variable accessors over it
/// in its program.
class PPVectorVariable : public PPVariable, public PPVector
{
public:
    /// A 4-element float variable with an empty name: the variable every
    /// client makes.
    explicit PPVectorVariable(PixelProcessor* owner);
    /// A variable of `length` (1 to 4) elements of `elementType` (1 to 4);
    /// other values throw `PPE_UNKNOWN_ERROR`.
    PPVectorVariable(PixelProcessor* owner, int length, int elementType);
    /// Copy form: same name, length and element type in `owner`.
    PPVectorVariable(PixelProcessor* owner, const PPVectorVariable& source);
    ~PPVectorVariable() override = default;

    int getDataType() const override;
    int getNumElements() const override { return length; }
    int getElementType() const override { return elementType; }
    std::shared_ptr<PPDataObject> clone(PixelProcessor* owner) const override;

    /// A scalar constant for length 1, else a zero vector constant of the
    /// variable's length and element type.
    std::shared_ptr<PPConstant> createDefaultValue() const override;

    /// A new read accessor of the variable restricted to `swizzle`.
    virtual std::shared_ptr<PPVectorVariableReadAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override { return PPObject::getPixelProcessor(); }

    const char* getClassName() const override { return "ProcessingEngine::PPVectorVariable"; }
};
} // namespace ProcessingEngine
