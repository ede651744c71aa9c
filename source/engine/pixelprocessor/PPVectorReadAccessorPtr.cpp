/*
 * Wraps vector read accessors in shared handles that can also be used as scalars or fixed-length
 * vectors when building a program. On construction a handle passes its accessor, the expected
 * element count and its own name through a check, whose result becomes the element type of the
 * scalar or vector base. Afterwards the handles keep no data of their own and forward requests to
 * the accessor they hold. The last handle creates its accessor itself, as a four-component float
 * cast.
 */
#include "engine/pixelprocessor/PPVectorReadAccessorPtr.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstantPtr.h"
#include "engine/pixelprocessor/PPVectorCastOperation.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"

namespace ProcessingEngine
{
namespace
{
// These names are passed to the handle check to identify the constructor concerned, so they must
// follow any renaming of the classes.
const char* const k1Ptr = "ProcessingEngine::PPVectorReadAccessor1Ptr::PPVectorReadAccessor1Ptr";
const char* const k3Ptr = "ProcessingEngine::PPVectorReadAccessor3Ptr::PPVectorReadAccessor3Ptr";
const char* const k4Ptr = "ProcessingEngine::PPVectorReadAccessor4Ptr::PPVectorReadAccessor4Ptr";

// Turns three scalars and a plain float into the operands of one cast. The float has no program of
// its own, so it is first wrapped as a constant of the scalars' program.
std::shared_ptr<PPVectorCastOperation> newCast(const PPScalar& x, const PPScalar& y, const PPScalar& z, float w)
{
    // The program is taken from y alone. If x or z gives an accessor of another program, the
    // cast's constructor throws.
    PixelProcessor* program = y.getPixelProcessor();
    // This handle is local, but the cast keeps a shared pointer to the accessor obtained from it.
    PPScalarConstantFloatPtr constant(w, program);
    // Separate statements fix the order in which the accessors are made; as call arguments their
    // order would be unspecified.
    auto xRead = x.createReadAccessor();
    auto yRead = y.createReadAccessor();
    auto zRead = z.createReadAccessor();
    return std::make_shared<PPVectorCastOperation>(PPET_FLOAT, program, xRead, yRead, zRead,
                                                   constant.createReadAccessor());
}
} // namespace

PPVectorReadAccessorPtr::PPVectorReadAccessorPtr(const std::shared_ptr<PPVectorReadAccessor>& accessor)
    : PPSharedPtr<PPVectorReadAccessor>(accessor)
{}

// The handle's own name is supplied here, while derived handles call the two-argument form with
// theirs.
PPVectorReadAccessor1Ptr::PPVectorReadAccessor1Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor)
    : PPVectorReadAccessor1Ptr(accessor, k1Ptr)
{}

// The 1 is the expected visible count, so one component selected from a longer vector qualifies as
// a scalar.
PPVectorReadAccessor1Ptr::PPVectorReadAccessor1Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor,
                                                   const char* handleName)
    : PPVectorReadAccessorPtr(accessor), PPScalar(checkedHandleElementType(accessor, 1, handleName))
{}

std::shared_ptr<PPDataReadAccessor> PPVectorReadAccessor1Ptr::createReadAccessor() const
{
    // The arrow operator reaches the held accessor, so this handle must not be empty when it is
    // used as a scalar.
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPVectorReadAccessor1Ptr::createWriteAccessor() const
{
    // The handle does not decide whether its data can be written; that is left to the held
    // accessor.
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPVectorReadAccessor1Ptr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

PPVectorReadAccessor3Ptr::PPVectorReadAccessor3Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor)
    : PPVectorReadAccessor3Ptr(accessor, k3Ptr)
{}

// The count of 3 passed to the check has to agree with the 3 of PPVectorNum, which reports that
// length without asking the accessor again.
PPVectorReadAccessor3Ptr::PPVectorReadAccessor3Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor,
                                                   const char* handleName)
    : PPVectorReadAccessorPtr(accessor), PPVectorNum<3>(checkedHandleElementType(accessor, 3, handleName))
{}

std::shared_ptr<PPDataReadAccessor> PPVectorReadAccessor3Ptr::createReadAccessor() const
{
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPVectorReadAccessor3Ptr::createWriteAccessor() const
{
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPVectorReadAccessor3Ptr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

std::shared_ptr<PPDataAccessor> PPVectorReadAccessor3Ptr::createSwizzleAccessor(const PPSwizzle& swizzle) const
{
    // The swizzle is applied by the held accessor and not relative to the three elements seen
    // here. A four-component cast narrowed to three entries can still give its fourth component.
    return (*this)->createSwizzleAccessor(swizzle);
}

// The name is fixed here, so a handle derived from this one is reported under this class's name.
PPVectorReadAccessor4Ptr::PPVectorReadAccessor4Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor)
    : PPVectorReadAccessorPtr(accessor), PPVectorNum<4>(checkedHandleElementType(accessor, 4, k4Ptr))
{}

std::shared_ptr<PPDataReadAccessor> PPVectorReadAccessor4Ptr::createReadAccessor() const
{
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPVectorReadAccessor4Ptr::createWriteAccessor() const
{
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPVectorReadAccessor4Ptr::getPixelProcessor() const
{
    // The accessor's program is returned, so code built from this handle joins the program that
    // the accessor belongs to.
    return (*this)->getPixelProcessor();
}

std::shared_ptr<PPDataAccessor> PPVectorReadAccessor4Ptr::createSwizzleAccessor(const PPSwizzle& swizzle) const
{
    return (*this)->createSwizzleAccessor(swizzle);
}

// The parameter type limits this handle to variable accessors at compile time, while the base
// still checks the element count at run time.
PPVectorVariableReadAccessor1Ptr::PPVectorVariableReadAccessor1Ptr(
    const std::shared_ptr<PPVectorVariableReadAccessor>& accessor)
    : PPVectorReadAccessor1Ptr(accessor,
                               "ProcessingEngine::PPVectorVariableReadAccessor1Ptr::PPVectorVariableReadAccessor1Ptr")
{}

// The name of this class is passed on so that a refused accessor is reported under the handle the
// caller actually used.
PPVectorVariableReadAccessor3Ptr::PPVectorVariableReadAccessor3Ptr(
    const std::shared_ptr<PPVectorVariableReadAccessor>& accessor)
    : PPVectorReadAccessor3Ptr(accessor,
                               "ProcessingEngine::PPVectorVariableReadAccessor3Ptr::PPVectorVariableReadAccessor3Ptr")
{}

// The cast is complete before the base handle checks it, so operand errors come first. It has no
// swizzle and therefore shows the 4 elements the base asks for.
PPVectorCastOperation4FloatPtr::PPVectorCastOperation4FloatPtr(const PPScalar& x, const PPScalar& y, const PPScalar& z,
                                                               float w)
    : PPVectorReadAccessor4Ptr(newCast(x, y, z, w))
{}
} // namespace ProcessingEngine
