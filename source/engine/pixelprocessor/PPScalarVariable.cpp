/*
 * Defines a scalar variable that makes its own zero value, its copies for other processors and the
 * accessors that read or write it. The declaring constructor admits only element types from bool
 * to double, and the copying one takes the type over from its source. New accessors receive a
 * shared pointer to this very variable, so they all refer to one object.
 */
#include "engine/pixelprocessor/PPScalarVariable.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarReadAccessor.h"
#include "engine/pixelprocessor/PPScalarWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
// Returns its argument so that the check can sit in the initialiser list and run before the
// `PPScalar` base receives the type. With bool as 1 and double as 4, both 0 and 5 throw.
int checkedElementType(int elementType)
{
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid variable sub-element type passed to "
                                                         "ProcessingEngine::PPScalarVariable::PPScalarVariable");
    return elementType;
}
} // namespace

PPScalarVariable::PPScalarVariable(const char* declaredName, PixelProcessor* owner, int elementType)
    : PPVariable(declaredName, owner), PPScalar(checkedElementType(elementType))
{}

PPScalarVariable::PPScalarVariable(PixelProcessor* owner, const PPScalarVariable& source)
    : PPVariable(source.getDeclaredName().c_str(), owner), PPScalar(source.elementType)
{}

int PPScalarVariable::getDataType() const
{
    return PPDT_SCALAR;
}

std::shared_ptr<PPDataObject> PPScalarVariable::clone(PixelProcessor* owner) const
{
    return std::make_shared<PPScalarVariable>(owner, *this);
}

std::shared_ptr<PPConstant> PPScalarVariable::createDefaultValue() const
{
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data. Unknown scalar element type");
    // Eight bytes are enough for the widest type, double, and all bits zero mean false, 0, 0.0f or
    // 0.0, so one buffer serves every element type.
    const uint8_t zero[8] = {};
    return std::make_shared<PPScalarConstant>(elementType, zero, getPixelProcessor());
}

std::shared_ptr<PPDataReadAccessor> PPScalarVariable::createReadAccessor() const
{
    // The null index makes this a read without array subscript.
    return std::make_shared<PPScalarReadAccessor>(getPixelProcessor(), sharedAs<PPScalarVariable>(), nullptr);
}

std::shared_ptr<PPDataWriteAccessor> PPScalarVariable::createWriteAccessor() const
{
    return std::make_shared<PPScalarWriteAccessor>(getPixelProcessor(), sharedAs<PPScalarVariable>(), nullptr);
}
} // namespace ProcessingEngine
