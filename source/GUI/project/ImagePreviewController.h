#pragma once

#include "GUI/project/RecalcEventListener.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
class Image;
class ImageOperator;
} // namespace ProcessingEngine

namespace GUI
{

class IPCPreviewUpdateListener;
class PreviewGLContext;

/// Runs the colour operator network over the open image's whole attached
/// buffers and tells its listeners that the processed output changed.
///
/// The network is used through the `ImageOperator` interface: it has one image
/// array entry per input and per output socket, handed to it with
/// `setIOBuffers` after every change. Processing needs a network and every
/// socket attached. Held by shared pointer by the main frame and the project;
/// listeners are not owned and must unregister before they die. GUI thread.
///
/// Errors: index errors throw `Exception` ET_INVALID_PARAMETERS and processing
/// without a network or with sockets left unattached throws `Exception`
/// "An unknown error occurred" with the details naming the operation; the
/// state is unchanged after any of them. Errors of the network pass through,
/// and the listeners are then not told.
class ImagePreviewController : public RecalcEventListener
{
public:
    /// `display` becomes the first preview-update listener (may be null);
    /// `context` is made current before each recalculation (may be null when
    /// the caller keeps a context current itself, as tests do).
    ImagePreviewController(IPCPreviewUpdateListener* display, std::shared_ptr<PreviewGLContext> context);

    /// A null network clears the controller (both arrays, both counts).
    /// Otherwise arrays are rebuilt, empty, only where the socket count
    /// differs from the previous network's, so attached images survive a
    /// network of the same shape.
    void setTargetNetwork(std::shared_ptr<ProcessingEngine::ImageOperator> network);
    const std::shared_ptr<ProcessingEngine::ImageOperator>& getTargetNetwork() const { return targetNetwork; }

    /// Needs a target network; an index at or past its socket count throws.
    /// A null image detaches that socket.
    void attachInputImage(unsigned index, std::shared_ptr<ProcessingEngine::Image> image);
    void attachOutputImage(unsigned index, std::shared_ptr<ProcessingEngine::Image> image);
    /// Releases every attached image; nothing without a target network.
    void detachImages();

    unsigned getAttachedInputCount() const { return attachedInputs; }
    unsigned getAttachedOutputCount() const { return attachedOutputs; }

    void addPreviewUpdateListener(IPCPreviewUpdateListener* listener);
    bool removePreviewUpdateListener(IPCPreviewUpdateListener* listener);

    /// Processes the whole attached images with the context the caller made
    /// current, then tells the listeners.
    void processFullImage();
    /// The same, unless the outputs already hold what a run would give them:
    /// the last run succeeded, and since it ended no network or image was
    /// set, attached or detached, the network changed nothing it computes
    /// with (`ImageOperator::getLastChange`: parameters, wiring) and no input
    /// changed (`Image::getLastModification`). The outputs count as written
    /// by this controller alone. True when it processed; throws as
    /// `processFullImage`.
    bool processFullImageIfChanged();
    /// The same after making the shared context current.
    void recalculateEventOccurred() override;

private:
    void process(const char* operation, bool makeContextCurrent);
    void attach(std::vector<std::shared_ptr<ProcessingEngine::Image>>& images, unsigned& count, unsigned index,
                std::shared_ptr<ProcessingEngine::Image> image, const char* details);
    void handBuffersToNetwork();

    std::shared_ptr<ProcessingEngine::ImageOperator> targetNetwork;
    std::vector<std::shared_ptr<ProcessingEngine::Image>> inputImages;
    std::vector<std::shared_ptr<ProcessingEngine::Image>> outputImages;
    unsigned attachedInputs = 0;
    unsigned attachedOutputs = 0;
    std::vector<IPCPreviewUpdateListener*> listeners;
    std::shared_ptr<PreviewGLContext> glContext;
    /// Whether the outputs hold the last run's result; `processedAt` is the
    /// `ModificationClock` stamp taken when that run ended.
    bool outputsCurrent = false;
    std::uint64_t processedAt = 0;
};

} // namespace GUI
