#include "GUI/project/ImageProject.h"

#include "GUI/project/CropUndo.h"
#include "GUI/project/RotateUndo.h"
#include "GUI/project/ScaleUndo.h"
#include "GUI/project/ImagePreviewController.h"
#include "foundation/JPEGFirstLook.h"
#include "GUI/project/ImageProjectListener.h"
#include "GUI/project/ImageProjectPrompt.h"
#include "GUI/project/ImageSaveFormats.h"
#include "GUI/project/PreviewGLContext.h"
#include "GUI/project/ReplacingFile.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "foundation/Exception.h"
#include "foundation/FileLoadException.h"
#include "foundation/FileSaveException.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageFileReader.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageSyncGroup.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/JPEGRowEncoder.h"
#include "foundation/MipMappedImage.h"
#include "foundation/StreamedJPEGLoader.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "foundation/TiledJPEGWriter.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <ostream>

namespace GUI
{

using ProcessingEngine::Image;
using ProcessingEngine::ImageCPU;
using ProcessingEngine::ImageGPU;
using ProcessingEngine::ImageSyncGroup;
using ProcessingEngine::JPEGFirstLook;
using ProcessingEngine::MipMappedImage;
using ProcessingEngine::TiledImage;
using ProcessingEngine::TiledImageCPU;
using ProcessingEngine::TiledImageGPU;

namespace
{
/// The most pixels a rendered picture may have: four bytes a pixel must stay
/// well inside what one process can hold next to the open photograph.
constexpr double kMaxOutputPixels = 268435456.0; // 16384 x 16384
} // namespace

std::shared_ptr<ImageProject> ImageProject::create(std::shared_ptr<ImageProjectPrompt> prompt,
                                                   std::shared_ptr<PreviewGLContext> glContext)
{
    if (!prompt)
        throw Exception(ET_NULL_POINTER, "A null pointer was passed to GUI::ImageProject::create");
    return std::shared_ptr<ImageProject>(new ImageProject(std::move(prompt), std::move(glContext)));
}

ImageProject::ImageProject(std::shared_ptr<ImageProjectPrompt> prompt, std::shared_ptr<PreviewGLContext> glContext)
    : prompt(std::move(prompt)), glContext(std::move(glContext)), sourceSyncGroup(std::make_shared<ImageSyncGroup>()),
      outputSyncGroup(std::make_shared<ImageSyncGroup>()),
      decodeTimeLimit(std::chrono::seconds(ProcessingEngine::ImageFileReader::kDecodeSeconds))
{
    calcAspectRatio(outputWidth, outputHeight, &aspectNumerator, &aspectDenominator);
    globalUndoStack.addPendingEditOwner(this);
}

ImageProject::~ImageProject()
{
    if (preparedLoad) {
        preparedLoad->stop();
        cancelledLoads.push_back(std::move(preparedLoad));
    }
    dropOpenWork();
    dropFirstLook();
    reapCancelledWorkers(true);
    globalUndoStack.removePendingEditOwner(this);
}

// Listeners ----------------------------------------------------------------

void ImageProject::addListener(ImageProjectListener* listener)
{
    if (!listener)
        return;
    listeners.push_back(listener);
    listener->cropRegionChanged(this, cropX, cropY, cropWidth, cropHeight, false);
}

bool ImageProject::removeListener(ImageProjectListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return false;
    listeners.erase(it);
    return true;
}

// Opening and closing --------------------------------------------------------

bool ImageProject::isModified() const
{
    if (pendingUndo && pendingUndo->isValid())
        return true;
    return globalUndoStack.getLastAction() != savedMarker;
}

bool ImageProject::confirmUnsavedChanges(const char* message, const char* caption, bool stayOnTop)
{
    // An edit whose entry is still pending counts as a change: record it now
    // so that it is both asked about and kept in the history.
    commitPendingUndo();
    while (isModified()) {
        switch (prompt->askYesNoCancel(message, caption, stayOnTop)) {
        case ImageProjectPrompt::ANSWER_YES:
            if (save(false))
                return true;
            break; // ask again
        case ImageProjectPrompt::ANSWER_NO:
            return true;
        default:
            return false;
        }
    }
    return true;
}

bool ImageProject::open(const char* requestedPath, bool skipExistenceTest, bool alwaysAsk)
{
    if (!startOpen(requestedPath, skipExistenceTest, alwaysAsk))
        return false;
    finishOpen();
    return true;
}

bool ImageProject::startOpen(const char* requestedPath, bool skipExistenceTest, bool alwaysAsk)
{
    if (isOpening()) {
        cancelOpen();
        stepOpen();
        takeOpenError();
    }
    if (!confirmUnsavedChanges(
            "The current image has unsaved changes. Do you wish to save it before opening a new one?",
            "Opening a new Image", false))
        return false;

    std::string newPath = requestedPath ? requestedPath : "";
    std::string newFileName;
    std::error_code error;
    const bool exists = requestedPath && std::filesystem::exists(std::filesystem::u8path(newPath), error);
    if (!requestedPath || (!skipExistenceTest && !exists) || alwaysAsk) {
        std::string chosenPath;
        std::string chosenName;
        if (!prompt->chooseFileToOpen(newPath, &chosenPath, &chosenName))
            return false;
        newPath = chosenPath;
        newFileName = chosenName;
    }

    close(true);

    openingPath = newPath;
    openingFileName = newFileName;
    openStarted = std::chrono::steady_clock::now();
    openError = nullptr;
    openEnding = OS_IDLE;
    openFirstLookShown = false;
    adoptReadAhead(newPath);
    // The first look (one decoded ahead for this path, or one started now)
    // and the picture are read on threads of their own; the steps hand on
    // what they have.
    if (firstLookSize > 0 && !listeners.empty()) {
        if (!firstLookWork || firstLookPath != newPath) {
            dropFirstLook();
            startFirstLook(newPath, firstLookSize);
        }
    } else {
        dropFirstLook();
    }
    // A JPEG photograph is decoded and uploaded a band at a time; every
    // other file, and any JPEG that road does not take, goes through the
    // general loader on a worker thread, whose decoder process may take its
    // time without holding up this thread.
    ProcessingEngine::StreamedJPEGLoader::Load::Options options;
    options.cpuCopy = sourceInMemoryAtOpen;
    options.reducedLevels = true;
    options.beforeRead = readHook;
    if (preparedLoad && preparedLoadPath == newPath && !readHook) {
        streamLoad = std::move(preparedLoad);
    } else {
        if (preparedLoad) {
            preparedLoad->stop();
            cancelledLoads.push_back(std::move(preparedLoad));
        }
        streamLoad = std::make_unique<ProcessingEngine::StreamedJPEGLoader::Load>(newPath, std::move(options));
    }
    preparedLoad.reset();
    preparedLoadPath.clear();
    // The output's tiles are made in the decoder's scans, so that the open's
    // end does not wait for them.
    preparedOutput.reset();
    streamLoad->setWhileDecoding([this](unsigned width, unsigned height) {
        if (previewController && !outputImageGPU)
            preparedOutput =
                makePooledTiles(width, height, ProcessingEngine::PF_BGR, ProcessingEngine::PET_UINT8, nullptr);
    });
    openStage = OpenStage::Streaming;
    return true;
}

ImageProject::OpenState ImageProject::stepOpen()
{
    reapCancelledWorkers(false);
    using ProcessingEngine::StreamedJPEGLoader::Load;
    switch (openStage) {
    case OpenStage::None:
        return OS_IDLE;
    case OpenStage::Ended:
        openStage = OpenStage::None;
        return openEnding;
    case OpenStage::Streaming: {
        Load::Progress progress = Load::Progress::RUNNING;
        try {
            makeContextCurrent();
            const bool lookPending = firstLookPending();
            progress = streamLoad->step(kOpenStepBudget);
            // The whole picture comes after the first look, never before.
            if (lookPending && progress == Load::Progress::LOADED)
                return OS_RUNNING;
            if (progress == Load::Progress::LOADED) {
                std::shared_ptr<TiledImageCPU> tiledSource = streamLoad->takeCPU();
                std::shared_ptr<TiledImageGPU> gpuLevel0 = streamLoad->takeGPU();
                std::shared_ptr<MipMappedImage> mipMapped = streamLoad->takeMipMapped();
                streamLoad.reset();
                installSource(std::move(tiledSource), std::move(gpuLevel0), std::move(mipMapped));
            }
        } catch (...) {
            abandonOpen();
            throw;
        }
        if (progress == Load::Progress::RUNNING)
            return OS_RUNNING;
        if (progress == Load::Progress::LOADED) {
            completeOpen();
            return stepOpen();
        }
        if (!streamLoad->readerEnded())
            cancelledLoads.push_back(std::move(streamLoad));
        streamLoad.reset();
        auto work = std::make_shared<OpenWork>();
        openWork = work;
        ProcessingEngine::ImageFileReader::Control control;
        control.timeLimit = decodeTimeLimit;
        openWorker = std::thread([work, control, filePath = openingPath]() mutable {
            ProcessingEngine::ImageFileReader::Control mine = control;
            mine.cancelled = &work->cancelled;
            ProcessingEngine::ImageFileReader::ControlScope scope(mine);
            try {
                work->result = decodeIntoTiles(filePath);
            } catch (const FileLoadException& e) {
                // Name the file: the loader's own texts say what went wrong,
                // not where.
                work->error = std::make_exception_ptr(
                    FileLoadException(e.getTitle(), "\"" + filePath + "\": " + e.getDetails(), e.getCode()));
            } catch (...) {
                work->error = std::current_exception();
            }
            work->done = true;
        });
        openStage = OpenStage::Decoding;
        return OS_RUNNING;
    }
    case OpenStage::Decoding: {
        bool lookPending = false;
        try {
            makeContextCurrent();
            lookPending = firstLookPending();
        } catch (...) {
            abandonOpen();
            throw;
        }
        if (!openWork->done || lookPending)
            return OS_RUNNING;
        openWorker.join();
        const std::shared_ptr<OpenWork> work = std::move(openWork);
        if (work->error) {
            failOpen(work->error);
            return stepOpen();
        }
        try {
            makeContextCurrent();
            auto gpuLevel0 = std::make_shared<TiledImageGPU>(*work->result);
            installSource(work->result, std::move(gpuLevel0));
        } catch (...) {
            abandonOpen();
            throw;
        }
        completeOpen();
        return stepOpen();
    }
    }
    return OS_IDLE;
}

std::shared_ptr<TiledImageCPU> ImageProject::decodeIntoTiles(const std::string& path)
{
    return std::make_shared<TiledImageCPU>(std::make_unique<ImageCPU>(path));
}

bool ImageProject::hasOpenWorkNow()
{
    if (firstLookWork && firstLookWork->done)
        return true;
    return openStage == OpenStage::Ended ||
           (openStage == OpenStage::Streaming && streamLoad && streamLoad->hasWorkNow());
}

void ImageProject::finishOpen()
{
    for (;;) {
        switch (stepOpen()) {
        case OS_RUNNING:
            // Waiting is what this caller asked for.
            if (streamLoad)
                streamLoad->waitForWork(std::chrono::milliseconds(2));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            break;
        case OS_FAILED:
            if (std::exception_ptr error = takeOpenError())
                std::rethrow_exception(error);
            return;
        default:
            return;
        }
    }
}

void ImageProject::cancelOpen()
{
    if (!isOpening() || openStage == OpenStage::Ended)
        return;
    failOpen(std::make_exception_ptr(
        FileLoadException(ProcessingEngine::ImageFileReader::kCancelledTitle, "\"" + openingPath + "\"", 2)));
}

void ImageProject::dropOpenWork()
{
    preparedOutput.reset();
    if (openWork) {
        openWork->cancelled = true;
        cancelledWorkers.emplace_back(std::move(openWork), std::move(openWorker));
        openWork.reset();
    }
    if (streamLoad) {
        streamLoad->stop();
        cancelledLoads.push_back(std::move(streamLoad));
        streamLoad.reset();
    }
}

std::chrono::steady_clock::duration ImageProject::getOpenElapsed() const
{
    return isOpening() ? std::chrono::steady_clock::now() - openStarted : std::chrono::steady_clock::duration{};
}

std::exception_ptr ImageProject::takeOpenError()
{
    std::exception_ptr error = std::move(openError);
    openError = nullptr;
    return error;
}

void ImageProject::reapCancelledWorkers(bool wait)
{
    for (auto it = cancelledWorkers.begin(); it != cancelledWorkers.end();) {
        if (wait || it->first->done) {
            if (it->second.joinable())
                it->second.join();
            it = cancelledWorkers.erase(it);
        } else
            ++it;
    }
    for (auto it = cancelledLoads.begin(); it != cancelledLoads.end();) {
        if (wait || (*it)->readerEnded())
            it = cancelledLoads.erase(it);
        else
            ++it;
    }
}

void ImageProject::failOpen(std::exception_ptr error)
{
    dropOpenWork();
    dropFirstLook();
    openError = std::move(error);
    openEnding = OS_FAILED;
    openStage = OpenStage::Ended;
    if (openFirstLookShown) {
        openFirstLookShown = false;
        notifyListeners([this](ImageProjectListener* l) { l->imageClosed(this); });
    }
}

void ImageProject::abandonOpen()
{
    failOpen(nullptr);
    openStage = OpenStage::None;
    openEnding = OS_IDLE;
}

void ImageProject::completeOpen()
{
    // What follows may throw (OpenGL); the open has ended either way.
    openStage = OpenStage::None;
    openFirstLookShown = false;
    dropFirstLook();
    path = openingPath;
    fileName = openingFileName;
    lastSavePath.clear();
    lastSaveFormat = -1;

    resetGeometryForOpen();
    attachImageBuffers();
    notifyListeners([this](ImageProjectListener* l) { l->imageOpened(this); });
    openEnding = OS_OPENED;
    openStage = OpenStage::Ended;
}

void ImageProject::installSource(std::shared_ptr<TiledImageCPU> tiledSource, std::shared_ptr<TiledImageGPU> gpuLevel0,
                                 std::shared_ptr<MipMappedImage> mipMappedGPU)
{
    auto source = tiledSource ? std::make_shared<MipMappedImage>(tiledSource) : nullptr;
    auto sourceGPU = mipMappedGPU ? std::move(mipMappedGPU) : std::make_shared<MipMappedImage>(gpuLevel0);
    sourceSyncGroup->setImageCPU(nullptr);
    sourceSyncGroup->setImageGPU(nullptr);
    if (source)
        sourceSyncGroup->setImageCPU(source);
    sourceSyncGroup->setImageGPU(sourceGPU);
    sourceImage = source;
    sourceImageGPU = sourceGPU;
}

std::shared_ptr<MipMappedImage> ImageProject::getSourceImage() const
{
    if (!sourceImage && sourceImageGPU) {
        // The open left the copy in main memory out: read it back now, tile
        // for tile on the same grid, so that both stay twins in the group.
        if (glContext)
            glContext->makeCurrent();
        auto level0 = std::dynamic_pointer_cast<TiledImageGPU>(sourceImageGPU->getLevel0());
        if (!level0)
            throw Exception(ET_UNKNOWN, "INTERNAL ERROR: GUI::ImageProject has a source on the GPU that is not tiled");
        auto source = std::make_shared<MipMappedImage>(std::make_shared<TiledImageCPU>(*level0));
        sourceSyncGroup->setImageCPU(source);
        sourceImage = source;
    }
    return sourceImage;
}

void ImageProject::prepareFirstLook(const std::string& newPath, unsigned longSide)
{
    adoptReadAhead(newPath);
    if (firstLookWork && firstLookPath == newPath)
        return;
    dropFirstLook();
    startFirstLook(newPath, longSide);
}

ImageProject::ReadAhead& ImageProject::readAheadSlot()
{
    static ReadAhead slot;
    return slot;
}

ImageProject::ReadAhead::~ReadAhead()
{
    if (load)
        load->stop();
    if (look)
        look->cancelled = true;
    if (lookThread.joinable())
        lookThread.join();
}

void ImageProject::readAhead(const std::string& newPath, unsigned firstLookSide)
{
    ReadAhead& slot = readAheadSlot();
    // The program may start the reading before its toolkit (and again once
    // the toolkit has read the command line): what is under way goes on.
    if (slot.path == newPath && slot.lookSide == firstLookSide && slot.look && slot.load)
        return;
    if (slot.lookThread.joinable())
        slot.lookThread.join();
    slot.look.reset();
    slot.load.reset();
    slot.path = newPath;
    slot.lookSide = firstLookSide;
    slot.look = std::make_shared<FirstLookWork>();
    slot.lookThread = launchFirstLook(slot.look, newPath, firstLookSide, {});
    ProcessingEngine::StreamedJPEGLoader::Load::Options options;
    options.cpuCopy = true;
    options.reducedLevels = true;
    slot.load = std::make_unique<ProcessingEngine::StreamedJPEGLoader::Load>(newPath, std::move(options));
}

void ImageProject::adoptReadAhead(const std::string& newPath)
{
    ReadAhead& slot = readAheadSlot();
    if (slot.path.empty())
        return;
    if (slot.path == newPath) {
        if (slot.look) {
            dropFirstLook();
            firstLookWork = std::move(slot.look);
            firstLookThread = std::move(slot.lookThread);
            firstLookPath = newPath;
        }
        if (slot.load) {
            if (preparedLoad) {
                preparedLoad->stop();
                cancelledLoads.push_back(std::move(preparedLoad));
            }
            preparedLoad = std::move(slot.load);
            preparedLoadPath = newPath;
        }
    } else {
        if (slot.look) {
            slot.look->cancelled = true;
            cancelledWorkers.emplace_back(std::move(slot.look), std::move(slot.lookThread));
        }
        if (slot.load) {
            slot.load->stop();
            cancelledLoads.push_back(std::move(slot.load));
        }
    }
    slot.look.reset();
    slot.load.reset();
    slot.path.clear();
}

void ImageProject::startFirstLook(const std::string& newPath, unsigned longSide)
{
    firstLookWork = std::make_shared<FirstLookWork>();
    firstLookPath = newPath;
    firstLookThread = launchFirstLook(firstLookWork, newPath, longSide, readHook);
}

std::thread ImageProject::launchFirstLook(const std::shared_ptr<FirstLookWork>& work, const std::string& newPath,
                                          unsigned longSide, std::function<void()> hook)
{
    return std::thread([work, newPath, longSide, hook = std::move(hook)] {
        try {
            if (hook)
                hook();
            if (!work->cancelled)
                work->picture = JPEGFirstLook::decode(newPath, longSide);
        } catch (...) {
            work->picture = {};
        }
        // The decoder's memory (a progressive photograph's coefficients, tens
        // of megabytes) came from this thread's own malloc arena, which glibc
        // keeps after it is freed: given back now, it does not add to the
        // peak of the full load that follows.
        malloc_trim(0);
        work->done = true;
    });
}

void ImageProject::dropFirstLook()
{
    if (!firstLookWork)
        return;
    firstLookWork->cancelled = true;
    if (firstLookWork->done)
        firstLookThread.join();
    else
        cancelledWorkers.emplace_back(std::move(firstLookWork), std::move(firstLookThread));
    firstLookWork.reset();
    firstLookPath.clear();
}

bool ImageProject::firstLookPending()
{
    if (!firstLookWork)
        return false;
    if (!firstLookWork->done)
        return true;
    firstLookThread.join();
    const std::shared_ptr<FirstLookWork> work = std::move(firstLookWork);
    firstLookWork.reset();
    firstLookPath.clear();
    const JPEGFirstLook::Picture& reduced = work->picture;
    if (reduced.width == 0 || listeners.empty())
        return false;
    ImageCPU flat(reduced.width, reduced.height, ProcessingEngine::PF_BGR, ProcessingEngine::PET_UINT8, nullptr);
    const std::size_t rowBytes = std::size_t(reduced.width) * 3;
    for (std::uint32_t y = 0; y < reduced.height; ++y)
        std::memcpy(flat.getPixels() + std::ptrdiff_t(y) * flat.getPitch(), reduced.pixels.data() + y * rowBytes,
                    rowBytes);
    std::shared_ptr<Image> picture = std::make_shared<ImageGPU>(flat);
    // Listeners that were shown a first look hear `imageClosed` again when
    // the load fails, so that they let go of it.
    openFirstLookShown = true;
    notifyListeners(
        [&](ImageProjectListener* l) { l->imageFirstLook(this, picture, reduced.fullWidth, reduced.fullHeight); });
    return false;
}

bool ImageProject::close(bool force)
{
    if (!force && !confirmUnsavedChanges(
                      "The current image has unsaved changes. Do you wish to save it before closing?", "Closing", true))
        return false;

    // The pending geometry entry belongs to the image being closed: it must
    // neither survive into the next image's history nor be added after the
    // history was emptied.
    pendingUndo.reset();

    if (previewController)
        previewController->detachImages();
    sourceSyncGroup->setImageCPU(nullptr);
    sourceSyncGroup->setImageGPU(nullptr);
    outputSyncGroup->setImageGPU(nullptr);
    sourceImage.reset();
    sourceImageGPU.reset();
    outputImageGPU.reset();
    preparedOutput.reset();
    outputKind = 0;
    savedMarker.reset();

    // Both lists: an edit undone before the close must not be redone on the
    // next image.
    globalUndoStack.discardAll();

    notifyListeners([this](ImageProjectListener* l) { l->imageClosed(this); });
    path.clear();
    fileName.clear();
    lastSavePath.clear();
    lastSaveFormat = -1;
    resetGeometryForClose();
    return true;
}

void ImageProject::adoptSourceImage(std::shared_ptr<MipMappedImage> source)
{
    close(true);
    sourceImage = std::move(source);
    resetGeometryForOpen();
}

void ImageProject::resetGeometryForOpen()
{
    scale = 1.0;
    scalePreset = SP_FULL_SIZE;
    rotationAngle = 0.0;
    // Either copy tells the size; the one in main memory may not exist yet.
    const Image* source = sourceImage ? static_cast<const Image*>(sourceImage.get()) : sourceImageGPU.get();
    outputWidth = source ? source->getWidth() : 0;
    outputHeight = source ? source->getHeight() : 0;
    sizeLocked = false;
    calcAspectRatio(outputWidth, outputHeight, &aspectNumerator, &aspectDenominator);
    aspectLocked = false;
    clearCropRegion();
    setRotation(false, true, 0.0);
    unlockOutputSize(false);
    unlockAspectRatio(false);
}

void ImageProject::resetGeometryForClose()
{
    clearCropRegion();
    setRotation(false, true, 0.0);
    unlockOutputSize(false);
    if (aspectLocked) {
        finishPendingUndo();
        unsigned w = 0;
        unsigned h = 0;
        calcOutputSize(&w, &h);
        calcAspectRatio(w, h, &aspectNumerator, &aspectDenominator);
        aspectLocked = false;
        notifyAspectRatioChanged(false);
    }
}

std::shared_ptr<MipMappedImage> ImageProject::getSourceImageGPU()
{
    if (!sourceImageGPU && sourceImage) {
        makeContextCurrent();
        auto level0 = std::dynamic_pointer_cast<TiledImageCPU>(sourceImage->getLevel0());
        std::shared_ptr<TiledImageGPU> gpuLevel0 =
            level0 ? std::make_shared<TiledImageGPU>(*level0) : std::make_shared<TiledImageGPU>(*sourceImage);
        sourceImageGPU = std::make_shared<MipMappedImage>(gpuLevel0);
        sourceSyncGroup->setImageGPU(sourceImageGPU);
    }
    return sourceImageGPU;
}

std::shared_ptr<Image> ImageProject::getOutputImage() const
{
    switch (outputKind) {
    case 0:
        return nullptr; // the CPU output buffer is never made
    case 1:
        return outputImageGPU;
    default:
        throw Exception("An unknown error occurred", "Corrupt internal data detected.\n");
    }
}

// Processing objects ---------------------------------------------------------

void ImageProject::setPreviewController(std::shared_ptr<ImagePreviewController> controller)
{
    if (previewController)
        disconnect();
    previewController = std::move(controller);
    if (previewController && operatorNetwork)
        connect();
}

void ImageProject::setOperatorNetwork(std::shared_ptr<ProcessingEngine::ImageOperatorNetwork> network)
{
    if (operatorNetwork)
        disconnect();
    operatorNetwork = std::move(network);
    if (previewController && operatorNetwork)
        connect();
}

void ImageProject::connect()
{
    previewController->setTargetNetwork(operatorNetwork);
    previewController->addPreviewUpdateListener(this);
    attachImageBuffers();
}

void ImageProject::disconnect()
{
    if (previewController && operatorNetwork) {
        previewController->removePreviewUpdateListener(this);
        previewController->setTargetNetwork(nullptr);
    }
    if (previewController)
        previewController->detachImages();
}

void ImageProject::attachImageBuffers()
{
    std::shared_ptr<TiledImageGPU> prepared = std::move(preparedOutput);
    if (!previewController || !isImageOpen())
        return;
    outputKind = 1;
    auto source = getSourceImageGPU();
    if (!outputImageGPU && source) {
        makeContextCurrent();
        std::shared_ptr<TiledImageGPU> level0 = std::move(prepared);
        if (!level0 || level0->getWidth() != source->getWidth() || level0->getHeight() != source->getHeight() ||
            level0->getPixelFormat() != source->getPixelFormat() ||
            level0->getPixelElementType() != source->getPixelElementType() ||
            level0->getColourSpace() != source->getColourSpace())
            level0 = makePooledTiles(source->getWidth(), source->getHeight(), source->getPixelFormat(),
                                     source->getPixelElementType(), source->getColourSpace());
        auto output = std::make_shared<MipMappedImage>(level0);
        // A run fills it; until then no level has pixels to follow.
        output->startBlank();
        outputImageGPU = output;
        outputSyncGroup->setImageGPU(outputImageGPU);
    }
    if (!source || !outputImageGPU)
        throw Exception(ET_NULL_POINTER, "INTERNAL ERROR: Missing image buffer(s)");
    if (previewController->getTargetNetwork()) {
        previewController->attachInputImage(0, source);
        previewController->attachOutputImage(0, outputImageGPU);
    }
    notifyListeners([this](ImageProjectListener* l) { l->imageBuffersReady(this); });
}

std::shared_ptr<TiledImageGPU> ImageProject::makePooledTiles(unsigned width, unsigned height,
                                                             ProcessingEngine::PixelFormat format,
                                                             ProcessingEngine::PixelElementType type,
                                                             std::shared_ptr<ProcessingEngine::RGBColourSpace> space)
{
    return std::make_shared<TiledImageGPU>(width, height, format, type, false, std::move(space),
                                           ProcessingEngine::ImageBufferCache<ImageGPU>::getInstance());
}

void ImageProject::previewUpdated(int, int, int, int, int) {}

void ImageProject::makeContextCurrent()
{
    if (glContext)
        glContext->makeCurrent();
}

// Saving and rendering ---------------------------------------------------------

std::string ImageProject::getSavedFileName() const
{
    return lastSavePath.substr(lastSavePath.find_last_of('/') + 1);
}

bool ImageProject::save(bool saveAs)
{
    if (!isImageOpen())
        return false;
    std::string target = lastSavePath;
    int format = lastSaveFormat;
    if (saveAs || target.empty() || format < 0) {
        std::string chosen;
        int filterIndex = ImageSaveFormats::kJPEGIndex;
        if (!prompt->chooseFileToSave(getSavedFileName(), &chosen, &filterIndex))
            return false;
        const ImageSaveFormats::Target choice = ImageSaveFormats::chooseTarget(chosen, filterIndex);
        target = choice.path;
        format = choice.format;
    }
    if (!writeFile(target, format))
        return false;
    lastSavePath = target;
    lastSaveFormat = format;
    commitPendingUndo();
    savedMarker = globalUndoStack.getLastAction();
    return true;
}

bool ImageProject::writeFile(const std::string& target, int formatIndex)
{
    const ImageSaveFormats::Format& format = ImageSaveFormats::formats()[formatIndex];
    try {
        makeContextCurrent();
        // Beside the target, and over it only once whole and on the disk: a
        // failed or killed save never destroys the existing file.
        ReplacingFile file(target);
        if (format.freeImageFormat != FIF_JPEG || !writeStreamedJPEG(file.stream()))
            writeEncoded(format.freeImageFormat, file.stream());
        file.commit();
        return true;
    } catch (const Exception& e) {
        prompt->showError(e.getTitle() + "\n\n" + target, "Saving failed");
        return false;
    }
}

void ImageProject::writeEncoded(int freeImageFormat, std::ostream& out)
{
    std::shared_ptr<Image> rendered = renderImage(RK_CPU, false);
    auto* picture = dynamic_cast<ImageCPU*>(rendered.get());
    if (!picture)
        throw Exception("An unknown error occurred", "INTERNAL ERROR: GUI::ImageProject::save rendered no image");
    std::shared_ptr<ProcessingEngine::InRAMImageFile> encoded = picture->saveToMemory(freeImageFormat, 0);
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_AcquireMemory(encoded->getMemory(), &data, &size))
        throw FileSaveException("Saving failed. Possibly there is not enough disk space, or you lack access "
                                "permissions.",
                                "GUI::ImageProject::save", 4);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool ImageProject::writeStreamedJPEG(std::ostream& out)
{
    std::shared_ptr<Image> reference = getOutputImage();
    if (!reference)
        reference = sourceImageGPU;
    if (!reference ||
        !ProcessingEngine::JPEGRowEncoder::canEncode(reference->getPixelFormat(), reference->getPixelElementType()))
        return false;
    const ProcessingEngine::JPEGRowEncoder::Sink sink = [&out](const std::uint8_t* data, std::size_t size) {
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(out);
    };

    // At scale 1 without a turn the picture is a rectangle of the processed
    // output as it is: it is read back from there, with no render pass.
    unsigned x = 0;
    unsigned y = 0;
    unsigned w = 0;
    unsigned h = 0;
    auto* mip = dynamic_cast<MipMappedImage*>(reference.get());
    std::shared_ptr<TiledImage> level0 = mip ? mip->getLevel0() : nullptr;
    auto* tiled = dynamic_cast<TiledImageGPU*>(level0.get());
    if (tiled && ProcessingEngine::TiledJPEGWriter::canWrite(*tiled) &&
        findUntransformedRegion(*reference, &x, &y, &w, &h)) {
        if (getOutputImage() && !previewController)
            throw Exception("An unknown error occurred", "INTERNAL ERROR: No ImagePreviewController available.");
        checkOutputSize(w, h);
        // After an adjustment the preview has normally processed the whole
        // picture already; only a change since then is worth another run.
        if (previewController)
            previewController->processFullImageIfChanged();
        ProcessingEngine::TiledJPEGWriter::write(*tiled, x, y, w, h, 0, sink);
        return true;
    }
    std::shared_ptr<Image> rendered = renderImage(RK_GPU, true);
    auto* renderedTiles = dynamic_cast<TiledImageGPU*>(rendered.get());
    if (!renderedTiles || !ProcessingEngine::TiledJPEGWriter::canWrite(*renderedTiles))
        throw Exception("An unknown error occurred", "INTERNAL ERROR: GUI::ImageProject::save rendered no image");
    ProcessingEngine::TiledJPEGWriter::write(*renderedTiles, 0, 0, renderedTiles->getWidth(),
                                             renderedTiles->getHeight(), 0, sink);
    return true;
}

bool ImageProject::findUntransformedRegion(const Image& reference, unsigned* x, unsigned* y, unsigned* width,
                                           unsigned* height) const
{
    if (scale != 1.0 || rotationAngle != 0.0)
        return false;
    calcOutputSize(width, height);
    double srcX = 0.0;
    double srcY = 0.0;
    double m[4];
    calcRenderOrigin(reference, m, &srcX, &srcY);
    if (m[0] != 1.0 || m[1] != 0.0 || m[2] != 0.0 || m[3] != 1.0 || srcX != std::floor(srcX) ||
        srcY != std::floor(srcY) || srcX < 0.0 || srcY < 0.0 || srcX + *width > reference.getWidth() ||
        srcY + *height > reference.getHeight())
        return false;
    *x = static_cast<unsigned>(srcX);
    *y = static_cast<unsigned>(srcY);
    return true;
}

void ImageProject::calcRenderOrigin(const Image& reference, double m[4], double* srcX, double* srcY) const
{
    double x = 0.0;
    double y = 0.0;
    getCropRegion(&x, &y, nullptr, nullptr);
    const double s = scale;
    const double xi = std::floor(std::floor(s * x) / s);
    const double yi = std::floor(std::floor(s * y) / s);

    Image::genRotationMatrix2x2(rotationAngle, m);
    double bx = 0.0;
    double by = 0.0;
    Image::calcRotatedBounds(m, reference, &bx, &by, nullptr, nullptr);
    // The rotated bounds are measured between pixel centres, the resampling
    // addresses pixel corners: move to the centre of the output's first pixel,
    // through the rotation, and back to its corner. Without this a quarter
    // turn shifts the picture by a whole pixel.
    *srcX = m[0] * xi + m[2] * yi + bx + 0.5 - 0.5 * (m[0] + m[2]);
    *srcY = m[1] * xi + m[3] * yi + by + 0.5 - 0.5 * (m[1] + m[3]);
}

void ImageProject::checkOutputSize(unsigned w, unsigned h) const
{
    if (w < 1 || h < 1 || w > kMaxOutputSide || h > kMaxOutputSide ||
        static_cast<double>(w) * static_cast<double>(h) > kMaxOutputPixels)
        throw Exception(ET_OUT_OF_MEMORY, "GUI::ImageProject::renderImage: an output of " + std::to_string(w) + " x " +
                                              std::to_string(h) + " pixels is larger than Lumaret can render");
}

std::shared_ptr<Image> ImageProject::renderFullImage()
{
    std::shared_ptr<Image> reference = getOutputImage();
    if (!reference)
        reference = sourceImageGPU;
    if (!reference)
        throw Exception("An unknown error occurred", "INTERNAL ERROR: Cannot process a non-existant image!");
    return renderImage(reference->getLocation(), reference->isTiled());
}

std::shared_ptr<Image> ImageProject::renderFullImageAtScale(double renderScale)
{
    struct ScaleRestore
    {
        double& scale;
        double saved;
        ~ScaleRestore() { scale = saved; }
    } restore{scale, scale};
    scale = renderScale;
    return renderFullImage();
}

std::shared_ptr<Image> ImageProject::renderImage(int kind, bool tiled)
{
    std::shared_ptr<Image> reference = getOutputImage();
    if (reference && !previewController)
        throw Exception("An unknown error occurred", "INTERNAL ERROR: No ImagePreviewController available.");
    if (!reference)
        reference = sourceImageGPU;
    if (!reference)
        throw Exception("An unknown error occurred", "INTERNAL ERROR: Cannot process a non-existant image!");

    unsigned w = 0;
    unsigned h = 0;
    calcOutputSize(&w, &h);
    checkOutputSize(w, h);

    if (kind == RK_CPU) {
        if (tiled) {
            auto gpu = std::dynamic_pointer_cast<TiledImageGPU>(renderImage(RK_GPU, true));
            return std::make_shared<TiledImageCPU>(*gpu);
        }
        auto gpu = renderImage(RK_GPU, true);
        auto result = std::make_shared<ImageCPU>(w, h, reference->getPixelFormat(), reference->getPixelElementType(),
                                                 reference->getColourSpace());
        result->copy(*gpu);
        return result;
    }
    if (kind != RK_GPU)
        throw Exception(ET_INVALID_PARAMETERS, "Invalid image type.");

    makeContextCurrent();
    std::shared_ptr<Image> result;
    if (tiled)
        result = makePooledTiles(w, h, reference->getPixelFormat(), reference->getPixelElementType(),
                                 reference->getColourSpace());
    else
        result = std::make_shared<ImageGPU>(w, h, reference->getPixelFormat(), reference->getPixelElementType(), false,
                                            reference->getColourSpace());

    const double s = scale;
    double m[4];
    double srcX = 0.0;
    double srcY = 0.0;
    calcRenderOrigin(*reference, m, &srcX, &srcY);

    if (previewController)
        previewController->processFullImageIfChanged();

    Image* source = reference.get();
    std::shared_ptr<Image> level;
    double t = s;
    if (s <= 0.5) {
        if (auto* mip = dynamic_cast<MipMappedImage*>(reference.get())) {
            double remaining = s;
            const int index = mip->calcMipmapIndex(s, &remaining);
            srcX *= s / remaining;
            srcY *= s / remaining;
            level = mip->getMipmap(static_cast<std::uint32_t>(index), ProcessingEngine::TA_READ);
            source = level.get();
            t = remaining;
        }
    }
    result->copyTransformed(*source, srcX, srcY, m, t, true);
    return result;
}

} // namespace GUI
