#include "GUI/project/ImagePreviewController.h"

#include "GUI/project/IPCPreviewUpdateListener.h"
#include "GUI/project/PreviewGLContext.h"
#include "engine/operators/ImageOperator.h"
#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/ModificationClock.h"

#include <algorithm>
#include <string>

namespace GUI
{

ImagePreviewController::ImagePreviewController(IPCPreviewUpdateListener* display,
                                               std::shared_ptr<PreviewGLContext> context)
    : glContext(std::move(context))
{
    if (display)
        listeners.push_back(display);
}

void ImagePreviewController::setTargetNetwork(std::shared_ptr<ProcessingEngine::ImageOperator> network)
{
    outputsCurrent = false;
    if (!network)
    {
        inputImages.clear();
        outputImages.clear();
        attachedInputs = 0;
        attachedOutputs = 0;
        targetNetwork.reset();
        return;
    }
    const unsigned inputs = network->getNumInputs();
    const unsigned outputs = network->getNumOutputs();
    if (!targetNetwork || inputImages.size() != inputs)
    {
        inputImages.assign(inputs, nullptr);
        attachedInputs = 0;
    }
    if (!targetNetwork || outputImages.size() != outputs)
    {
        outputImages.assign(outputs, nullptr);
        attachedOutputs = 0;
    }
    targetNetwork = std::move(network);
    handBuffersToNetwork();
}

void ImagePreviewController::attach(std::vector<std::shared_ptr<ProcessingEngine::Image>>& images,
                                    unsigned& count, unsigned index, std::shared_ptr<ProcessingEngine::Image> image,
                                    const char* details)
{
    if (!targetNetwork || index >= images.size())
        throw Exception(ET_INVALID_PARAMETERS, details);
    outputsCurrent = false;
    if (images[index])
        --count;
    images[index] = std::move(image);
    if (images[index])
        ++count;
    handBuffersToNetwork();
}

void ImagePreviewController::attachInputImage(unsigned index, std::shared_ptr<ProcessingEngine::Image> image)
{
    attach(inputImages, attachedInputs, index, std::move(image),
           "An invalid input number was passed to GUI::ImagePreviewController::attachInputImage");
}

void ImagePreviewController::attachOutputImage(unsigned index, std::shared_ptr<ProcessingEngine::Image> image)
{
    // The word "input" in this text is the program's long-standing wording.
    attach(outputImages, attachedOutputs, index, std::move(image),
           "An invalid input number was passed to GUI::ImagePreviewController::attachOutputImage");
}

void ImagePreviewController::detachImages()
{
    if (!targetNetwork)
        return;
    outputsCurrent = false;
    std::fill(inputImages.begin(), inputImages.end(), nullptr);
    std::fill(outputImages.begin(), outputImages.end(), nullptr);
    handBuffersToNetwork();
    attachedInputs = 0;
    attachedOutputs = 0;
}

void ImagePreviewController::handBuffersToNetwork()
{
    targetNetwork->setIOBuffers(inputImages.data(), outputImages.data());
}

void ImagePreviewController::addPreviewUpdateListener(IPCPreviewUpdateListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

bool ImagePreviewController::removePreviewUpdateListener(IPCPreviewUpdateListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return false;
    listeners.erase(it);
    return true;
}

void ImagePreviewController::processFullImage()
{
    process("GUI::ImagePreviewController::processFullImage", false);
}

bool ImagePreviewController::processFullImageIfChanged()
{
    bool changed = !outputsCurrent || !targetNetwork || targetNetwork->getLastChange() > processedAt;
    for (const auto& image : inputImages)
        changed = changed || !image || image->getLastModification() > processedAt;
    if (!changed)
        return false;
    process("GUI::ImagePreviewController::processFullImage", false);
    return true;
}

void ImagePreviewController::recalculateEventOccurred()
{
    process("GUI::ImagePreviewController::recalculateEventOccurred", true);
}

void ImagePreviewController::process(const char* operation, bool makeContextCurrent)
{
    if (!targetNetwork)
        throw Exception("An unknown error occurred",
                        std::string(operation) + " was called when no targetimage operator network was provided");
    if (attachedInputs != targetNetwork->getNumInputs() || attachedOutputs != targetNetwork->getNumOutputs())
        throw Exception("An unknown error occurred",
                        std::string(operation) + " was called when not all images were attached");
    if (makeContextCurrent && glContext)
        glContext->makeCurrent();
    outputsCurrent = false;
    targetNetwork->processIOBuffers();
    // Stamped after the run: what the run itself does to its inputs (a
    // refresh of stale tile borders locks them exclusively) is no change of
    // their pictures. Images are locked on this thread only, so nothing else
    // wrote an input meanwhile; a listener's change below comes later.
    processedAt = ProcessingEngine::ModificationClock::tick();
    outputsCurrent = true;

    int width = 0;
    int height = 0;
    if (!outputImages.empty() && outputImages[0])
    {
        width = static_cast<int>(outputImages[0]->getWidth());
        height = static_cast<int>(outputImages[0]->getHeight());
    }
    // A listener may unregister itself while it is told.
    const auto snapshot = listeners;
    for (IPCPreviewUpdateListener* listener : snapshot)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->previewUpdated(0, 0, width, height, 0);
}

} // namespace GUI
