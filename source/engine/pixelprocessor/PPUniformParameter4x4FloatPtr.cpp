/*
 * Creates a matrix uniform, fills it, adds it to a program and then acts as a thin handle to it.
 * Accessor and owner requests are forwarded to the parameter held by the pointer base, while
 * element reads are built here directly.
 */
#include "engine/pixelprocessor/PPUniformParameter4x4FloatPtr.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
std::shared_ptr<PPUniformParameter> addedParameter(const std::string& name, const float* initialValues,
                                                   const std::shared_ptr<PixelProcessor>& program)
{
    // Checked first because `program.get()` and the later append both need a program.
    if (!program)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPUniformParameter4x4FloatPtr");
    auto parameter = std::make_shared<PPUniformParameter>(1, name.c_str(), PPDT_MATRIX, 16, PPET_FLOAT, program.get());
    // Values are set before the parameter joins the program. Sixteen floats are read, column by
    // column: row 1, column 2 comes from `initialValues[2 * 4 + 1]`, index 9.
    parameter->setAll(initialValues);
    program->addUniformParameter(parameter);
    return parameter;
}
} // namespace

PPUniformParameter4x4FloatPtr::PPUniformParameter4x4FloatPtr(const std::string& name, const float* initialValues,
                                                             const std::shared_ptr<PixelProcessor>& program)
    : PPSharedPtr<PPUniformParameter>(addedParameter(name, initialValues, program)), PPMatrix4(PPET_FLOAT)
{}

std::shared_ptr<PPDataReadAccessor> PPUniformParameter4x4FloatPtr::createReadAccessor() const
{
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPUniformParameter4x4FloatPtr::createWriteAccessor() const
{
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPUniformParameter4x4FloatPtr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

std::shared_ptr<PPDataReadAccessor>
PPUniformParameter4x4FloatPtr::element(const std::shared_ptr<PPDataReadAccessor>& row,
                                       const std::shared_ptr<PPDataReadAccessor>& column) const
{
    // `*this` converts to the shared parameter pointer. The array index is null because the array
    // length is 1.
    return std::make_shared<PPUniformMatrixReadAccessor>(row, column, getPixelProcessor(), *this, nullptr);
}
} // namespace ProcessingEngine
