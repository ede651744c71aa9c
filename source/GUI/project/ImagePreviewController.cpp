#include "GUI/project/ImagePreviewController.h"

#include "GUI/project/IPCPreviewUpdateListener.h"
#include "GUI/project/IPCPreviewView.h"
#include "GUI/project/PreviewGLContext.h"
#include "engine/operators/ImageOperator.h"
#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/MipMappedImage.h"
#include "foundation/ModificationClock.h"
#include "foundation/TiledImage.h"

#include <algorithm>
#include <cmath>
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
    inPieces = false;
    pieceRefreshes.clear();
    inputRefresh.reset();
    outputsCurrent = false;
    editPending = false;
    if (!network) {
        inputImages.clear();
        outputImages.clear();
        attachedInputs = 0;
        attachedOutputs = 0;
        targetNetwork.reset();
        return;
    }
    const unsigned inputs = network->getNumInputs();
    const unsigned outputs = network->getNumOutputs();
    if (!targetNetwork || inputImages.size() != inputs) {
        inputImages.assign(inputs, nullptr);
        attachedInputs = 0;
    }
    if (!targetNetwork || outputImages.size() != outputs) {
        outputImages.assign(outputs, nullptr);
        attachedOutputs = 0;
    }
    targetNetwork = std::move(network);
    handBuffersToNetwork();
}

void ImagePreviewController::attach(std::vector<std::shared_ptr<ProcessingEngine::Image>>& images, unsigned& count,
                                    unsigned index, std::shared_ptr<ProcessingEngine::Image> image, const char* details)
{
    if (!targetNetwork || index >= images.size())
        throw Exception(ET_INVALID_PARAMETERS, details);
    inPieces = false;
    pieceRefreshes.clear();
    inputRefresh.reset();
    outputsCurrent = false;
    editPending = false;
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
    inPieces = false;
    pieceRefreshes.clear();
    inputRefresh.reset();
    outputsCurrent = false;
    editPending = false;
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
    const char* operation = "GUI::ImagePreviewController::recalculateEventOccurred";
    if (!hasImagesToProcess(operation))
        return;
    if (deferWholeRuns) {
        inPieces = false;
        pieceRefreshes.clear();
        outputsCurrent = false;
        editPending = true;
        processed = LevelWindow{};
        return;
    }
    if (finalRunsInPieces) {
        // What the display shows first, then the rest a piece at a time
        // from the event loop: a run over the whole picture here would hold
        // the window as long as it takes.
        if (glContext)
            glContext->makeCurrent();
        if (processView()) {
            beginWholeRunInPieces();
            return;
        }
    }
    process(operation, true);
}

bool ImagePreviewController::hasImagesToProcess(const char* operation) const
{
    if (!targetNetwork)
        throw Exception("An unknown error occurred",
                        std::string(operation) + " was called when no targetimage operator network was provided");
    // An edit can reach the preview while its images are not (or no longer)
    // attached: a queued event or a late undo during an open or after a
    // close. Its value stays with the colour controller, whose uniforms the
    // run made once the buffers are attached reads; nothing is owed here.
    return attachedInputs == targetNetwork->getNumInputs() && attachedOutputs == targetNetwork->getNumOutputs();
}

void ImagePreviewController::checkReady(const char* operation) const
{
    if (!targetNetwork)
        throw Exception("An unknown error occurred",
                        std::string(operation) + " was called when no targetimage operator network was provided");
    if (attachedInputs != targetNetwork->getNumInputs() || attachedOutputs != targetNetwork->getNumOutputs())
        throw Exception("An unknown error occurred",
                        std::string(operation) + " was called when not all images were attached");
}

void ImagePreviewController::process(const char* operation, bool makeContextCurrent)
{
    checkReady(operation);
    inPieces = false;
    pieceRefreshes.clear();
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
    editPending = false;

    int width = 0;
    int height = 0;
    if (!outputImages.empty() && outputImages[0]) {
        width = static_cast<int>(outputImages[0]->getWidth());
        height = static_cast<int>(outputImages[0]->getHeight());
    }
    notifyListeners(0, 0, width, height, 0);
}

void ImagePreviewController::notifyListeners(int x, int y, int width, int height, int flag)
{
    // A listener may unregister itself while it is told.
    const auto snapshot = listeners;
    for (IPCPreviewUpdateListener* listener : snapshot)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->previewUpdated(x, y, width, height, flag);
}

// ---- Steps during an edit

bool ImagePreviewController::LevelWindow::contains(const LevelWindow& other) const
{
    if (other.width == 0 || other.height == 0)
        return true;
    return level == other.level && x <= other.x && y <= other.y && other.x + other.width <= x + width &&
           other.y + other.height <= y + height;
}

bool ImagePreviewController::findViewWindow(LevelWindow* window)
{
    if (!previewView || outputImages.empty())
        return false;
    auto* reference = dynamic_cast<ProcessingEngine::MipMappedImage*>(outputImages[0].get());
    if (!reference)
        return false;
    const unsigned fullWidth = reference->getWidth();
    const unsigned fullHeight = reference->getHeight();
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0, scale = 0.0;
    if (!previewView->getViewedRegion(&x, &y, &width, &height, &scale) || !(scale > 0.0) || fullWidth == 0 ||
        fullHeight == 0)
        return false;
    const int level = reference->calcMipmapIndex(scale, nullptr);
    // A level run reads and writes the same level of every image: they must
    // all be mip-mapped alike.
    auto sameShape = [&](const std::shared_ptr<ProcessingEngine::Image>& image) {
        auto* mip = dynamic_cast<ProcessingEngine::MipMappedImage*>(image.get());
        return mip && mip->getWidth() == fullWidth && mip->getHeight() == fullHeight &&
               mip->getMipmapCount() > static_cast<unsigned>(level);
    };
    if (!std::all_of(inputImages.begin(), inputImages.end(), sameShape) ||
        !std::all_of(outputImages.begin(), outputImages.end(), sameShape))
        return false;

    std::uint32_t levelWidth = 0, levelHeight = 0;
    ProcessingEngine::MipMappedImage::calcMipmapSize(fullWidth, fullHeight, static_cast<std::uint32_t>(level),
                                                     &levelWidth, &levelHeight);
    const double rx = double(levelWidth) / fullWidth;
    const double ry = double(levelHeight) / fullHeight;
    // Two level pixels more on every side: the display's linear filtering
    // reads the neighbours of the pixels at the window's edge.
    auto clampTo = [](double value, std::uint32_t limit) {
        return static_cast<unsigned>(std::clamp(value, 0.0, static_cast<double>(limit)));
    };
    const unsigned x0 = clampTo(std::floor(x * rx) - 2.0, levelWidth);
    const unsigned y0 = clampTo(std::floor(y * ry) - 2.0, levelHeight);
    const unsigned x1 = clampTo(std::ceil((x + width) * rx) + 2.0, levelWidth);
    const unsigned y1 = clampTo(std::ceil((y + height) * ry) + 2.0, levelHeight);
    window->level = static_cast<unsigned>(level);
    window->x = x0;
    window->y = y0;
    window->width = x1 > x0 ? x1 - x0 : 0;
    window->height = y1 > y0 ? y1 - y0 : 0;
    return true;
}

void ImagePreviewController::processLevelWindow(const LevelWindow& window)
{
    if (window.width == 0 || window.height == 0)
        return;
    std::vector<std::shared_ptr<ProcessingEngine::TiledImage>> levels;
    std::vector<ProcessingEngine::Image*> inputs;
    std::vector<ProcessingEngine::Image*> outputs;
    for (const auto& image : inputImages) {
        levels.push_back(
            static_cast<ProcessingEngine::MipMappedImage&>(*image).getMipmap(window.level, ProcessingEngine::TA_READ));
        inputs.push_back(levels.back().get());
    }
    // A write access: the coarser levels follow this one when next drawn,
    // and the finer ones (level 0 among them) keep the previous values until
    // the whole-image run that ends the edit.
    for (const auto& image : outputImages) {
        levels.push_back(
            static_cast<ProcessingEngine::MipMappedImage&>(*image).getMipmap(window.level, ProcessingEngine::TA_WRITE));
        outputs.push_back(levels.back().get());
    }
    const int x = static_cast<int>(window.x);
    const int y = static_cast<int>(window.y);
    targetNetwork->processWindowChecked(x, y, static_cast<int>(window.width), static_cast<int>(window.height), x, y,
                                        inputs.data(), outputs.data());
}

void ImagePreviewController::recalculateDuringEdit()
{
    const char* operation = "GUI::ImagePreviewController::recalculateDuringEdit";
    if (!hasImagesToProcess(operation))
        return;
    if (glContext)
        glContext->makeCurrent();
    if (!processView())
        process(operation, false);
}

bool ImagePreviewController::processView()
{
    LevelWindow window;
    if (!findViewWindow(&window))
        return false;
    inPieces = false;
    pieceRefreshes.clear();
    outputsCurrent = false;
    editPending = true;
    processed = LevelWindow{};
    processLevelWindow(window);
    processed = window;

    // The region in full-size output pixels, rounded outward.
    const auto& reference = *outputImages[0];
    std::uint32_t levelWidth = 0, levelHeight = 0;
    ProcessingEngine::MipMappedImage::calcMipmapSize(reference.getWidth(), reference.getHeight(), window.level,
                                                     &levelWidth, &levelHeight);
    const double fx = double(reference.getWidth()) / levelWidth;
    const double fy = double(reference.getHeight()) / levelHeight;
    const int x0 = static_cast<int>(std::floor(window.x * fx));
    const int y0 = static_cast<int>(std::floor(window.y * fy));
    const int x1 =
        std::min(static_cast<int>(reference.getWidth()), static_cast<int>(std::ceil((window.x + window.width) * fx)));
    const int y1 =
        std::min(static_cast<int>(reference.getHeight()), static_cast<int>(std::ceil((window.y + window.height) * fy)));
    notifyListeners(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0), IPCPreviewUpdateListener::kDuringEdit);
    return true;
}

void ImagePreviewController::editEnded()
{
    if (!editPending || !hasImagesToProcess("GUI::ImagePreviewController::editEnded"))
        return;
    // The view holds the last step already: only the rest is owed.
    if (finalRunsInPieces && !deferWholeRuns) {
        if (!inPieces)
            beginWholeRunInPieces();
        return;
    }
    process("GUI::ImagePreviewController::editEnded", true);
}

void ImagePreviewController::bringViewCurrent()
{
    if (!editPending || !hasImagesToProcess("GUI::ImagePreviewController::bringViewCurrent"))
        return;
    LevelWindow window;
    if (!findViewWindow(&window)) {
        // The view can no longer be served by a level run (the images
        // changed shape): the whole images, without a further repaint.
        outputsCurrent = false;
        targetNetwork->processIOBuffers();
        processedAt = ProcessingEngine::ModificationClock::tick();
        outputsCurrent = true;
        editPending = false;
        return;
    }
    if (processed.contains(window))
        return;
    processLevelWindow(window);
    processed = window;
}

// ---- The whole run in pieces

void ImagePreviewController::beginWholeRunInPieces()
{
    if (!editPending)
        return;
    checkReady("GUI::ImagePreviewController::beginWholeRunInPieces");
    inPieces = true;
    nextX = 0;
    nextY = 0;
    pieceRefreshes.clear();
    // Windows of a tile's own part of the first output's full-size level,
    // which each piece writes and brings the levels above up to date over.
    pieceWidth = pieceHeight = 1024;
    auto* reference = dynamic_cast<ProcessingEngine::MipMappedImage*>(outputImages[0].get());
    if (reference) {
        const std::shared_ptr<ProcessingEngine::TiledImage> level0 = reference->getLevel0();
        pieceWidth = std::max(1u, level0->getStepX());
        pieceHeight = std::max(1u, level0->getStepY());
    }
}

bool ImagePreviewController::continueWholeRun(std::chrono::steady_clock::duration budget)
{
    if (!inPieces)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const char* operation = "GUI::ImagePreviewController::continueWholeRun";
    checkReady(operation);
    // Outputs that are not mip-mapped, or of another size than the input,
    // have no level to stay current meanwhile: they are processed at once.
    const unsigned width = outputImages[0]->getWidth();
    const unsigned height = outputImages[0]->getHeight();
    const bool mipMappedAlike = std::all_of(outputImages.begin(), outputImages.end(), [&](const auto& image) {
        return dynamic_cast<ProcessingEngine::MipMappedImage*>(image.get()) && image->getWidth() == width &&
               image->getHeight() == height;
    });
    if (!mipMappedAlike || inputImages.empty() || inputImages[0]->getWidth() != width ||
        inputImages[0]->getHeight() != height) {
        process(operation, true);
        return true;
    }
    if (glContext)
        glContext->makeCurrent();
    try {
        do {
            const unsigned w = std::min(pieceWidth, width - nextX);
            const unsigned h = std::min(pieceHeight, height - nextY);
            if (pieceRefreshes.empty()) {
                const int x = static_cast<int>(nextX);
                const int y = static_cast<int>(nextY);
                std::vector<std::uint32_t> validBefore;
                for (const auto& image : outputImages)
                    validBefore.push_back(static_cast<ProcessingEngine::MipMappedImage&>(*image).getValidUpTo());
                targetNetwork->processIOWindow(x, y, static_cast<int>(w), static_cast<int>(h), x, y);
                for (std::size_t i = 0; i < outputImages.size(); ++i) {
                    auto& mipMapped = static_cast<ProcessingEngine::MipMappedImage&>(*outputImages[i]);
                    // The levels hold the view's values over the window until
                    // its refresh below reaches them: counted current as far
                    // as they were (after an open, only the level the view
                    // was processed into exists), a paint meanwhile draws
                    // them as they are instead of making them all again from
                    // the full-size level, which is written only where the
                    // pieces went.
                    mipMapped.keepValidUpTo(validBefore[i]);
                    pieceRefreshes.push_back(std::make_unique<ProcessingEngine::MipMappedImage::RegionRefresh>(
                        mipMapped, nextX, nextY, w, h, 0, -1));
                }
                continue;
            }
            // The levels over the window, a piece of one of them at a time:
            // a level begun, or one tile's part (its texture first).
            auto& refresh = *pieceRefreshes.front();
            if (!refresh.step()) {
                // A tile texture still being made ahead: the next turn.
                if (refresh.isWaiting())
                    break;
                continue;
            }
            pieceRefreshes.erase(pieceRefreshes.begin());
            if (!pieceRefreshes.empty())
                continue;
            for (const auto& image : outputImages) {
                // Every level is current where the pieces went, and holds the
                // view's values elsewhere: nothing to catch up on.
                static_cast<ProcessingEngine::MipMappedImage&>(*image).markRegionsRefreshed();
            }
            nextX += w;
            if (nextX >= width) {
                nextX = 0;
                nextY += h;
            }
        } while (nextY < height && std::chrono::steady_clock::now() < deadline);
    } catch (...) {
        inPieces = false;
        pieceRefreshes.clear();
        throw;
    }
    if (nextY < height)
        return false;
    inPieces = false;
    pieceRefreshes.clear();
    processedAt = ProcessingEngine::ModificationClock::tick();
    outputsCurrent = true;
    editPending = false;
    processed = LevelWindow{};
    notifyListeners(0, 0, static_cast<int>(width), static_cast<int>(height), 0);
    return true;
}

// ---- The inputs' reduced levels

bool ImagePreviewController::prepareInputLevels(std::chrono::steady_clock::duration budget)
{
    if (inPieces || !targetNetwork || attachedInputs != targetNetwork->getNumInputs())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    bool worked = false;
    try {
        do {
            if (!inputRefresh) {
                // The next input whose levels are not all current.
                for (; inputRefreshIndex < inputImages.size(); ++inputRefreshIndex) {
                    auto* mipMapped =
                        dynamic_cast<ProcessingEngine::MipMappedImage*>(inputImages[inputRefreshIndex].get());
                    if (mipMapped && mipMapped->getValidUpTo() + 1 < mipMapped->getMipmapCount())
                        break;
                }
                if (inputRefreshIndex >= inputImages.size()) {
                    inputRefreshIndex = 0;
                    return worked;
                }
                auto& mipMapped = static_cast<ProcessingEngine::MipMappedImage&>(*inputImages[inputRefreshIndex]);
                if (glContext && !worked)
                    glContext->makeCurrent();
                inputRefresh = std::make_unique<ProcessingEngine::MipMappedImage::RegionRefresh>(
                    mipMapped, 0, 0, mipMapped.getWidth(), mipMapped.getHeight(), 0, -1);
            } else if (glContext && !worked) {
                glContext->makeCurrent();
            }
            worked = true;
            if (!inputRefresh->step())
                continue;
            inputRefresh.reset();
            // Every level was made again from level 0, which nothing wrote
            // meanwhile: all of them agree with it.
            static_cast<ProcessingEngine::MipMappedImage&>(*inputImages[inputRefreshIndex]).markRegionsRefreshed();
            ++inputRefreshIndex;
        } while (std::chrono::steady_clock::now() < deadline);
    } catch (...) {
        inputRefresh.reset();
        throw;
    }
    return worked;
}

} // namespace GUI
