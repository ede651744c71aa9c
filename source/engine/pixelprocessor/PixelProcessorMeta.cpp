#include "engine/pixelprocessor/PixelProcessorMeta.h"

#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "foundation/Exception.h"

namespace ProcessingEngine
{
PixelProcessorMeta::PixelProcessorMeta(const std::shared_ptr<PixelProcessor>& program,
                                       const std::shared_ptr<ImOpTIDFixedInputWindow>& inputWindow)
    : inputWindow(inputWindow), program(program)
{
}

PixelProcessorMeta::~PixelProcessorMeta() = default;

std::shared_ptr<ImageOperator> PixelProcessorMeta::generatePixelProcessorImpl(int kind)
{
    switch (kind) {
    case PPT_GPU:
        return generatePixelProcessorGPU();
    case PPT_CPU:
        return generatePixelProcessorCPU();
    default:
        throw Exception(ET_UNKNOWN,
                        "Invalid PixelProcessor type in ProcessingEngine::PixelProcessorMeta::generatePixelProcessorImpl");
    }
}

std::shared_ptr<ImageOperator> PixelProcessorMeta::generatePixelProcessorGPU()
{
    throw PixelProcessorException(PPE_UNKNOWN_ERROR, "ProcessingEngine::PixelProcessorMeta::generatePixelProcessorGPU "
                                                     "is not available: the GPU program operator is not part of "
                                                     "this build yet");
}

std::shared_ptr<ImageOperator> PixelProcessorMeta::generatePixelProcessorCPU()
{
    throw Exception(ET_UNKNOWN, "ProcessingEngine::PixelProcessorMeta::generatePixelProcessorCPU is not implemented yet.");
}
} // namespace ProcessingEngine
