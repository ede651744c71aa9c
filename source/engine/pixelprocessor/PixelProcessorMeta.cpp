/*
 * Holds a program together with the callbacks, user data and input window it is to run with, and
 * builds image operators from them on request. The caller picks the kind in
 * generatePixelProcessorImpl, which forwards to the method for that kind; an unknown kind throws
 * instead of answering null. Building leaves the stored settings unchanged, so they serve for
 * further requests.
 */
#include "engine/pixelprocessor/PixelProcessorMeta.h"

#include "engine/operators/ImOpTIDFixedInputWindow.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorGPU.h"
#include "foundation/Exception.h"

namespace ProcessingEngine
{
// The user-data pointers are raw and the defaulted destructor does not free them, so their owner
// must keep them valid while the callbacks may use them.
PixelProcessorMeta::PixelProcessorMeta(const std::shared_ptr<PixelProcessor>& program, ImOpProcessFunc beginProcess,
                                       ImOpProcessFunc endProcess, void* processUserData, ImOpPreviewFunc beginPreview,
                                       ImOpPreviewFunc endPreview, void* previewUserData, int option,
                                       const std::shared_ptr<ImOpTIDFixedInputWindow>& inputWindow)
    : beginProcess(beginProcess), endProcess(endProcess), processUserData(processUserData), beginPreview(beginPreview),
      endPreview(endPreview), previewUserData(previewUserData), option(option), inputWindow(inputWindow),
      program(program)
{}

PixelProcessorMeta::~PixelProcessorMeta() = default;

std::shared_ptr<ImageOperator> PixelProcessorMeta::generatePixelProcessorImpl(int kind)
{
    switch (kind) {
    case PPT_GPU:
        return generatePixelProcessorGPU();
    case PPT_CPU:
        return generatePixelProcessorCPU();
    default:
        throw Exception(
            ET_UNKNOWN,
            "Invalid PixelProcessor type in ProcessingEngine::PixelProcessorMeta::generatePixelProcessorImpl");
    }
}

std::shared_ptr<ImageOperator> PixelProcessorMeta::generatePixelProcessorGPU()
{
    // Each call makes a new operator around the same shared program. The begin and end callbacks
    // of a pair have the same type, so swapping them here would still compile.
    return std::make_shared<PixelProcessorGPU>(program, beginProcess, endProcess, processUserData, beginPreview,
                                               endPreview, previewUserData, inputWindow, nullptr);
}

std::shared_ptr<ImageOperator> PixelProcessorMeta::generatePixelProcessorCPU()
{
    throw Exception(ET_UNKNOWN,
                    "ProcessingEngine::PixelProcessorMeta::generatePixelProcessorCPU is not implemented yet.");
}
} // namespace ProcessingEngine
