#pragma once

#include "engine/operators/ImageOperator.h"

#include <memory>

namespace ProcessingEngine
{
class ImOpTIDFixedInputWindow;
class PixelProcessor;

/// `PixelProcessorMeta::generatePixelProcessorImpl` kinds.
enum PixelProcessorType
{
    PPT_CPU = 1,
    PPT_GPU = 2
};

/// Base of a filter defined by a pixel-processor program: holds the program,
/// the callbacks that the generated operators call around their processing and
/// preview runs, and the fixed input window that every generated operator
/// shares; makes an implementation of the program on request. Each request
/// makes a new operator, which shares the program, the callbacks and the
/// window; the filter keeps nothing of it and may go first.
class PixelProcessorMeta
{
public:
    /// Stores every value for the operators to come. Callbacks may be null;
    /// `option` is kept for derived filters (none of the system's reads it).
    PixelProcessorMeta(const std::shared_ptr<PixelProcessor>& program, ImOpProcessFunc beginProcess,
                       ImOpProcessFunc endProcess, void* processUserData, ImOpPreviewFunc beginPreview,
                       ImOpPreviewFunc endPreview, void* previewUserData, int option,
                       const std::shared_ptr<ImOpTIDFixedInputWindow>& inputWindow);
    virtual ~PixelProcessorMeta();

    /// `PPT_GPU`: `generatePixelProcessorGPU`; `PPT_CPU`:
    /// `generatePixelProcessorCPU`; any other kind throws `Exception`
    /// `ET_UNKNOWN` "Invalid PixelProcessor type in
    /// ProcessingEngine::PixelProcessorMeta::generatePixelProcessorImpl".
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorImpl(int kind);

    /// A new `PixelProcessorGPU` of the program with the stored callbacks and
    /// input window; its uniform parameters are the program's, in order. Needs
    /// the current OpenGL context; throws what its construction throws.
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorGPU();

    /// Always throws `Exception` `ET_UNKNOWN`
    /// "ProcessingEngine::PixelProcessorMeta::generatePixelProcessorCPU is not
    /// implemented yet.".
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorCPU();

    const std::shared_ptr<PixelProcessor>& getPixelProcessor() const { return program; }
    const std::shared_ptr<ImOpTIDFixedInputWindow>& getInputWindow() const { return inputWindow; }

    int getOption() const { return option; }

private:
    ImOpProcessFunc beginProcess;
    ImOpProcessFunc endProcess;
    void* processUserData;
    ImOpPreviewFunc beginPreview;
    ImOpPreviewFunc endPreview;
    void* previewUserData;
    int option;
    std::shared_ptr<ImOpTIDFixedInputWindow> inputWindow;
    std::shared_ptr<PixelProcessor> program;
};
} // namespace ProcessingEngine
