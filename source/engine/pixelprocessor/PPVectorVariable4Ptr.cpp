/*
 * Gives program-building code a handle on a four-element vector variable that can be used both as
 * a shared pointer and as a vector value. Requests for accessors and for the owning program are
 * forwarded to the held variable. The component methods look up a fixed entry of swizzleTable and
 * return a read accessor, wrapped in a handle of matching length. The float handle first creates
 * its variable and declares it in the given program, then goes through the same checks as a handle
 * over an existing variable.
 */
#include "engine/pixelprocessor/PPVectorVariable4Ptr.h"

#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPVectorReadAccessorPtr.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
// Null is tested first because the length test dereferences the pointer. The length must be 4
// since the handle also presents itself as a vector of exactly four elements.
const std::shared_ptr<PPVectorVariable>& checkedVariable(const std::shared_ptr<PPVectorVariable>& variable)
{
    if (!variable)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPVectorVariable4Ptr");
    if (variable->getNumElements() != 4)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "A variable of the wrong length was passed to ProcessingEngine::PPVectorVariable4Ptr");
    return variable;
}

std::shared_ptr<PPVectorVariable> declaredFloatVariable(const std::shared_ptr<PixelProcessor>& program)
{
    if (!program)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPVectorVariable4FloatPtr");
    auto variable = std::make_shared<PPVectorVariable>(program.get());
    // The variable is added before the handle exists, so it is already declared when an operation
    // built from the handle uses it.
    program->addVariable(variable);
    return variable;
}
} // namespace

// The shared pointer base is initialized first, so checkedVariable has thrown on null or a wrong
// length before the second base reads the element type.
PPVectorVariable4Ptr::PPVectorVariable4Ptr(const std::shared_ptr<PPVectorVariable>& variable)
    : PPSharedPtr<PPVectorVariable>(checkedVariable(variable)), PPVectorNum<4>(variable->getElementType())
{}

std::shared_ptr<PPDataReadAccessor> PPVectorVariable4Ptr::createReadAccessor() const
{
    // The arrow reaches the variable's own method; without it this override would call itself.
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPVectorVariable4Ptr::createWriteAccessor() const
{
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPVectorVariable4Ptr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

std::shared_ptr<PPDataAccessor> PPVectorVariable4Ptr::createSwizzleAccessor(const PPSwizzle& swizzle) const
{
    checkSwizzleIndices(swizzle);
    return (*this)->createSwizzleAccessor(swizzle);
}

namespace
{
// Repeats the steps of createSwizzleAccessor because that method returns the general
// PPDataAccessor, while the handles below need the concrete read accessor type.
std::shared_ptr<PPVectorVariableReadAccessor> componentRead(const PPVectorVariable4Ptr& handle, int tableEntry)
{
    const PPSwizzle& swizzle = swizzleTable[tableEntry];
    checkSwizzleIndices(swizzle);
    return handle->createSwizzleAccessor(swizzle);
}

// Positions of the fixed swizzles in `swizzleTable`: the four one-element
// entries come first, {0,1,2} is entry 20 + 0 + 1 * 4 + 2 * 16.
constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kBlue = 2;
constexpr int kAlpha = 3;
constexpr int kRgb = 56;
} // namespace

PPVectorVariableReadAccessor1Ptr PPVectorVariable4Ptr::r() const
{
    return PPVectorVariableReadAccessor1Ptr(componentRead(*this, kRed));
}

PPVectorVariableReadAccessor1Ptr PPVectorVariable4Ptr::g() const
{
    return PPVectorVariableReadAccessor1Ptr(componentRead(*this, kGreen));
}

PPVectorVariableReadAccessor1Ptr PPVectorVariable4Ptr::b() const
{
    return PPVectorVariableReadAccessor1Ptr(componentRead(*this, kBlue));
}

PPVectorVariableReadAccessor1Ptr PPVectorVariable4Ptr::a() const
{
    return PPVectorVariableReadAccessor1Ptr(componentRead(*this, kAlpha));
}

PPVectorVariableReadAccessor3Ptr PPVectorVariable4Ptr::rgb() const
{
    return PPVectorVariableReadAccessor3Ptr(componentRead(*this, kRgb));
}

PPVectorVariable4FloatPtr::PPVectorVariable4FloatPtr(const std::shared_ptr<PixelProcessor>& program)
    : PPVectorVariable4Ptr(declaredFloatVariable(program))
{}

PPVectorVariable4FloatPtr& PPVectorVariable4FloatPtr::operator=(const PPVectorNum<4>& source)
{
    PixelProcessor* program = getPixelProcessor();
    // Ownership is compared before either accessor is made, so a rejected source adds no operation
    // to the program.
    if (source.getPixelProcessor() != program)
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Cannot copy data between variables from different pixel processors");
    auto sourceRead = source.createReadAccessor();
    auto target = createWriteAccessor();
    program->addOperation(std::make_shared<PPAssignmentOperation>(program, target, sourceRead));
    return *this;
}

PPVectorVariable4FloatPtr& PPVectorVariable4FloatPtr::operator=(const PPVectorVariable4FloatPtr& source)
{
    return *this = static_cast<const PPVectorNum<4>&>(source);
}
} // namespace ProcessingEngine
