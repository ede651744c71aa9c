#include "engine/pixelprocessor/PPUniformAccessor.h"

#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
void PPUniformAccessor::replaceUniformParameter(const std::shared_ptr<PPUniformParameter>& replacement)
{
    if (!replacement || !parameter || replacement->getDataType() != parameter->getDataType() ||
        replacement->getNumComponents() != parameter->getNumComponents() ||
        replacement->getElementType() != parameter->getElementType() ||
        replacement->getArrayLength() != parameter->getArrayLength() ||
        replacement->getSizeInBytes() != parameter->getSizeInBytes())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Uniform parameter size/type mismatch. Cannot replace a "
                                                         "uniform parameter with another one of different type/size.");
    parameter = replacement;
}
} // namespace ProcessingEngine
