/*
 * Binds named uniform values to a program's object graph and turns them into reads. An expression
 * that uses a uniform asks it for a read accessor, which keeps a shared pointer back to the
 * uniform, so the uniform must already be owned by a shared_ptr. Writing through a program is
 * refused, and copies either keep the program object's identity or take a new one, depending on
 * the constructor used.
 */
#include "engine/pixelprocessor/PPUniformParameter.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"
#include "engine/pixelprocessor/PPUniformScalarReadAccessor.h"
#include "engine/pixelprocessor/PPUniformVectorReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
PPUniformParameter::PPUniformParameter(int arrayLength, const char* name, int dataType, int numComponents,
                                       int elementType, PixelProcessor* owner)
    : UniformParameter(arrayLength, name, dataType, numComponents, elementType), PPObject(owner)
{}

PPUniformParameter::PPUniformParameter(const UniformParameter& source, PixelProcessor* owner)
    : EnableSharedFromThisInternal(), UniformParameter(source), PPObject(owner)
{}

// Passing `source` to PPObject instead of an owner is what keeps the object name. The self-pointer
// base starts fresh, so the copy never shares ownership with its source.
PPUniformParameter::PPUniformParameter(const PPUniformParameter& source)
    : EnableSharedFromThisInternal(), UniformParameter(source), PPObject(source)
{}

std::shared_ptr<PPDataReadAccessor> PPUniformParameter::createReadAccessor() const
{
    auto self = sharedAs<PPUniformParameter>();
    PixelProcessor* owner = getPixelProcessor();
    switch (getDataType()) {
    case PPDT_SCALAR:
        return std::make_shared<PPUniformScalarReadAccessor>(self, owner, nullptr);
    case PPDT_VECTOR:
        return std::make_shared<PPUniformVectorReadAccessor>(self, owner, nullptr);
    case PPDT_MATRIX:
        return std::make_shared<PPUniformMatrixReadAccessor>(self, owner, nullptr);
    default:
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Uniform parameter has unknown or unsupported data type");
    }
}

std::shared_ptr<PPDataWriteAccessor> PPUniformParameter::createWriteAccessor() const
{
    throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Uniform parameters are read-only");
}

std::shared_ptr<PPUniformParameter> PPUniformParameter::clone(PixelProcessor* owner) const
{
    auto copy = std::make_shared<PPUniformParameter>(static_cast<const UniformParameter&>(*this), owner);
    // Follows make_shared because no shared pointer to the copy exists while its constructor runs.
    copy->registerWithSource();
    return copy;
}
} // namespace ProcessingEngine
