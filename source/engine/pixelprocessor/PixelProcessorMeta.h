#pragma once

#include <memory>

namespace ProcessingEngine
{
class ImageOperator;
class ImOpTIDFixedInputWindow;
class PixelProcessor;

/// `PixelProcessorMeta::generatePixelProcessorImpl` kinds.
enum PixelProcessorType
{
    PPT_CPU = 1,
    PPT_GPU = 2
};

/// Base of a filter defined by a pixel-processor program: holds the program
/// and the fixed input window that every generated operator shares, and makes
/// an implementation of the program on request. Each request makes a new
/// operator; the filter keeps nothing of it.
///
/// The operator callbacks that a filter hands to its operators, and the GPU
/// operator itself, arrive with the image operators; until then a GPU request
/// is refused.
class PixelProcessorMeta
{
public:
    PixelProcessorMeta(const std::shared_ptr<PixelProcessor>& program,
                       const std::shared_ptr<ImOpTIDFixedInputWindow>& inputWindow);
    virtual ~PixelProcessorMeta();

    /// `PPT_GPU`: `generatePixelProcessorGPU`; `PPT_CPU`:
    /// `generatePixelProcessorCPU`; any other kind throws `Exception`
    /// `ET_UNKNOWN` "Invalid PixelProcessor type in
    /// ProcessingEngine::PixelProcessorMeta::generatePixelProcessorImpl".
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorImpl(int kind);

    /// A new GPU operator of the program.
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorGPU();

    /// Always throws `Exception` `ET_UNKNOWN`
    /// "ProcessingEngine::PixelProcessorMeta::generatePixelProcessorCPU is not
    /// implemented yet.".
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorCPU();

    const std::shared_ptr<PixelProcessor>& getPixelProcessor() const { return program; }
    const std::shared_ptr<ImOpTIDFixedInputWindow>& getInputWindow() const { return inputWindow; }

private:
    std::shared_ptr<ImOpTIDFixedInputWindow> inputWindow;
    std::shared_ptr<PixelProcessor> program;
};
} // namespace ProcessingEngine
