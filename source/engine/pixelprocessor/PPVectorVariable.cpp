/*
 * Implements a typed vector variable of one to four elements that belongs to one pixel processor.
 * The constructors set its length and element type, and the accessor requests then wrap the
 * variable in new read or write accessors, which share ownership of it and carry no array index.
 * clone makes the same variable for another program, and createDefaultValue makes a zero constant
 * to match its shape.
 */
#include "engine/pixelprocessor/PPVectorVariable.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
// Returns its argument so that the check can run inside the constructor's initializer list, before
// PPVector receives the value.
int checkedVariableLength(int length)
{
    if (length < 1 || length > 4)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "Invalid vector length passed to ProcessingEngine::PPVectorVariable::PPVectorVariable");
    return length;
}

int checkedVectorElementType(int elementType)
{
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid variable sub-element type passed to "
                                                         "ProcessingEngine::PPVectorVariable::PPVectorVariable");
    return elementType;
}
} // namespace

PPVectorVariable::PPVectorVariable(PixelProcessor* owner) : PPVectorVariable(owner, 4, PPET_FLOAT) {}

// Both checks are arguments of one call, so C++ does not fix which of them throws first when both
// values are bad.
PPVectorVariable::PPVectorVariable(PixelProcessor* owner, int length, int elementType)
    : PPVariable(nullptr, owner), PPVector(checkedVariableLength(length), checkedVectorElementType(elementType))
{}

// Length and element type are taken over unchecked, since the source already passed the checks
// when it was built.
PPVectorVariable::PPVectorVariable(PixelProcessor* owner, const PPVectorVariable& source)
    : PPVariable(source.getDeclaredName().c_str(), owner), PPVector(source.length, source.elementType)
{}

int PPVectorVariable::getDataType() const
{
    return PPDT_VECTOR;
}

std::shared_ptr<PPDataObject> PPVectorVariable::clone(PixelProcessor* owner) const
{
    return std::make_shared<PPVectorVariable>(owner, *this);
}

std::shared_ptr<PPConstant> PPVectorVariable::createDefaultValue() const
{
    // The element type is examined before the length.
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data. Invalid sub-element type.");
    if (length < 1 || length > 4)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid vector length (must be 2-3)");
    PixelProcessor* owner = getPixelProcessor();
    if (length == 1) {
        // Eight zero bytes are as wide as a double, so the same buffer holds a zero for a narrower
        // element type too.
        const uint8_t zero[8] = {};
        return std::make_shared<PPScalarConstant>(elementType, zero, owner);
    }
    return PPVectorConstant::createZero(elementType, length, owner);
}

std::shared_ptr<PPVectorVariableReadAccessor> PPVectorVariable::createSwizzleAccessor(const PPSwizzle& swizzle) const
{
    return std::make_shared<PPVectorVariableReadAccessor>(swizzle, getPixelProcessor(), sharedAs<PPVectorVariable>(),
                                                          nullptr);
}

std::shared_ptr<PPDataReadAccessor> PPVectorVariable::createReadAccessor() const
{
    return std::make_shared<PPVectorVariableReadAccessor>(getPixelProcessor(), sharedAs<PPVectorVariable>(), nullptr);
}

std::shared_ptr<PPDataWriteAccessor> PPVectorVariable::createWriteAccessor() const
{
    return std::make_shared<PPVectorVariableWriteAccessor>(getPixelProcessor(), sharedAs<PPVectorVariable>(), nullptr);
}
} // namespace ProcessingEngine
