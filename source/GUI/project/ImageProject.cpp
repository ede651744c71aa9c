#include "GUI/project/ImageProject.h"

#include "GUI/project/CropUndo.h"
#include "GUI/project/RotateUndo.h"
#include "GUI/project/ScaleUndo.h"
#include "GUI/project/ImageFileRoads.h"
#include "GUI/project/ImageOpenReader.h"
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
#include "foundation/ImageGPU.h"
#include "foundation/ImageSyncGroup.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/JPEGRowEncoder.h"
#include "foundation/MipMappedImage.h"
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
      outputSyncGroup(std::make_shared<ImageSyncGroup>()), roads(std::make_shared<ImageFileRoads>()),
      opening(std::make_unique<ImageOpen>(static_cast<ImageOpenTarget&>(*this), roads))
{
    calcAspectRatio(outputWidth, outputHeight, &aspectNumerator, &aspectDenominator);
    globalUndoStack.addPendingEditOwner(this);
}

ImageProject::~ImageProject()
{
    opening.reset();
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

bool ImageProject::startOpen(const char* requestedPath, bool skipExistenceTest, bool alwaysAsk)
{
    // An open under way goes on while the person answers; it gives way only
    // to a file chosen. (Its old image is closed already: nothing is unsaved
    // then.)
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

    // A second open supersedes the first at once: nothing of the first
    // reaches this project afterwards.
    close(true);
    opening->start(newPath, newFileName, listeners.empty() ? 0 : firstLookSize);
    return true;
}

void ImageProject::beginOpenStep()
{
    makeContextCurrent();
}

void ImageProject::showFirstLook(const JPEGFirstLook::Picture& reduced)
{
    ImageCPU flat(reduced.width, reduced.height, ProcessingEngine::PF_BGR, ProcessingEngine::PET_UINT8, nullptr);
    const std::size_t rowBytes = std::size_t(reduced.width) * 3;
    for (std::uint32_t y = 0; y < reduced.height; ++y)
        std::memcpy(flat.getPixels() + std::ptrdiff_t(y) * flat.getPitch(), reduced.pixels.data() + y * rowBytes,
                    rowBytes);
    // On a texture made ahead where there is one: the upload alone is this
    // thread's.
    auto picture = std::make_shared<ImageGPU>(reduced.width, reduced.height, ProcessingEngine::PF_BGR,
                                              ProcessingEngine::PET_UINT8, false, nullptr);
    picture->uploadRows(flat, 0, reduced.height);
    notifyListeners(
        [&](ImageProjectListener* l) { l->imageFirstLook(this, picture, reduced.fullWidth, reduced.fullHeight); });
}

void ImageProject::withdrawFirstLook()
{
    notifyListeners([this](ImageProjectListener* l) { l->imageClosed(this); });
}

void ImageProject::whileDecoding(unsigned width, unsigned height)
{
    // The output's tiles are made while the reader waits for the decoder
    // (for a file of several scans, once the decoder has let go of its
    // coefficients), so that the open's end does not wait for them.
    if (previewController && !outputImageGPU)
        preparedOutput = makePooledTiles(width, height, ProcessingEngine::PF_BGR, ProcessingEngine::PET_UINT8, nullptr);
}

void ImageProject::installSource(ImageOpenSource read)
{
    if (!read.cpu || !(read.gpu || read.mipMapped))
        throw Exception(ET_NULL_POINTER, "INTERNAL ERROR: GUI::ImageProject::installSource was given no picture");
    auto source = std::make_shared<MipMappedImage>(read.cpu);
    auto sourceGPU = read.mipMapped ? std::move(read.mipMapped) : std::make_shared<MipMappedImage>(read.gpu);
    sourceSyncGroup->setImageCPU(nullptr);
    sourceSyncGroup->setImageGPU(nullptr);
    sourceSyncGroup->setImageCPU(source);
    sourceSyncGroup->setImageGPU(sourceGPU);
    sourceImage = source;
    sourceImageGPU = sourceGPU;
}

bool ImageProject::prepareStep(std::chrono::steady_clock::duration budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // The output's full-size tiles, a few at a time: taking them all when
    // the buffers are attached would hold this thread for as long as making
    // a copy of the picture takes.
    if (!previewController || outputImageGPU || !sourceImageGPU)
        return true;
    if (!preparedOutput || !isOutputFor(*preparedOutput, *sourceImageGPU)) {
        // Its first tile's texture still being made ahead: the next step.
        if (!ProcessingEngine::TiledImage::isFirstTileReady(
                *ProcessingEngine::ImageBufferCache<ImageGPU>::getInstance(), sourceImageGPU->getWidth(),
                sourceImageGPU->getHeight(), sourceImageGPU->getPixelFormat(), sourceImageGPU->getPixelElementType(),
                ProcessingEngine::TiledImageGPU::kTileSize, ProcessingEngine::TiledImageGPU::kTileSize,
                ProcessingEngine::TiledImageGPU::kTileOverlap))
            return false;
        preparedOutput = makeOutputTiles(*sourceImageGPU);
    }
    return preparedOutput->allocateMissingTiles(deadline);
}

void ImageProject::completeOpen(const std::string& openedPath, const std::string& openedFileName)
{
    path = openedPath;
    fileName = openedFileName;
    lastSavePath.clear();
    lastSaveFormat = -1;

    resetGeometryForOpen();
    {
        // The first preview is processed where the display draws it, when
        // it is drawn (the listeners draw it): a run over the whole picture
        // here, and the reduced levels then made from it, would come first.
        // The whole preview follows in pieces, the open's last stage.
        struct DeferScope
        {
            ImagePreviewController* controller;
            ~DeferScope()
            {
                if (controller)
                    controller->setDeferWholeRuns(false);
            }
        } defer{previewController.get()};
        if (defer.controller)
            defer.controller->setDeferWholeRuns(true);
        attachImageBuffers();
        notifyListeners([this](ImageProjectListener* l) { l->imageOpened(this); });
    }
    if (previewController && previewController->isEditPreviewPending()) {
        // The source's reduced levels, made while the picture was read for
        // that preview, go first: until an edit needs them again they would
        // only add to what the whole output's own levels take.
        if (sourceImageGPU)
            sourceImageGPU->releaseReducedLevels();
        previewController->beginWholeRunInPieces();
    }
}

bool ImageProject::finishStep(std::chrono::steady_clock::duration budget)
{
    makeContextCurrent();
    return !previewController || previewController->continueWholeRun(budget);
}

void ImageProject::discardSource()
{
    if (hasSource())
        dropImage();
    else
        preparedOutput.reset();
}

std::shared_ptr<MipMappedImage> ImageProject::getSourceImage() const
{
    return sourceImage;
}

void ImageProject::prepareFirstLook(const std::string& newPath, unsigned longSide)
{
    opening->prepareFirstLook(newPath, longSide);
}

void ImageProject::readAhead(const std::string& newPath, unsigned firstLookSide)
{
    ImageOpen::readAhead(newPath, firstLookSide, std::make_shared<ImageFileRoads>());
}

bool ImageProject::close(bool force)
{
    if (!force && !confirmUnsavedChanges(
                      "The current image has unsaved changes. Do you wish to save it before closing?", "Closing", true))
        return false;
    opening->abandon();
    dropImage();
    return true;
}

void ImageProject::dropImage()
{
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

    // Every group of the image's edits still open (a mapping editor's visit,
    // the wizard's run) ends with it; then both lists go: an edit undone
    // before the close must not be redone on the next image.
    while (globalUndoStack.popSubStack()) {
    }
    globalUndoStack.discardAll();

    notifyListeners([this](ImageProjectListener* l) { l->imageClosed(this); });
    path.clear();
    fileName.clear();
    lastSavePath.clear();
    lastSaveFormat = -1;
    resetGeometryForClose();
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
    if (!previewController || !hasSource())
        return;
    outputKind = 1;
    auto source = getSourceImageGPU();
    if (!outputImageGPU && source) {
        makeContextCurrent();
        std::shared_ptr<TiledImageGPU> level0 = std::move(prepared);
        if (!level0 || !isOutputFor(*level0, *source))
            level0 = makeOutputTiles(*source);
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

bool ImageProject::isOutputFor(Image& tiles, Image& source)
{
    return tiles.getWidth() == source.getWidth() && tiles.getHeight() == source.getHeight() &&
           tiles.getPixelFormat() == source.getPixelFormat() &&
           tiles.getPixelElementType() == source.getPixelElementType() &&
           tiles.getColourSpace() == source.getColourSpace();
}

std::shared_ptr<TiledImageGPU> ImageProject::makeOutputTiles(Image& source)
{
    return makePooledTiles(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                           source.getColourSpace());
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
        // The name the last save wrote goes with its own type, so that the
        // two agree however the person changes either.
        int filterIndex = lastSaveFormat;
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
        try {
            if (format.freeImageFormat != FIF_JPEG || !writeStreamedJPEG(file.stream()))
                writeEncoded(format.freeImageFormat, file.stream());
        } catch (const Exception&) {
            // A writer stopped by a full disk reports its own failure; the
            // file's names the cause.
            file.throwIfWriteFailed();
            throw;
        }
        file.commit();
        return true;
    } catch (const Exception& e) {
        // The file system's reason, when it refused the file, says what to do
        // about it ("No space left on device", "Read-only file system").
        const auto* refused = dynamic_cast<const FileSaveException*>(&e);
        const std::string reason = refused ? refused->getReason() : std::string();
        prompt->showError(e.getTitle() + "\n\n" + target + (reason.empty() ? "" : "\n\n" + reason + "."),
                          "Saving failed");
        return false;
    }
}

void ImageProject::writeEncoded(int freeImageFormat, std::ostream& out)
{
    std::shared_ptr<Image> rendered = renderImage(RK_CPU, false);
    auto* picture = dynamic_cast<ImageCPU*>(rendered.get());
    if (!picture)
        throw Exception("An unknown error occurred", "INTERNAL ERROR: GUI::ImageProject::save rendered no image");
    // A picture the loader widened (1-bit, grey, paletted) goes back in its
    // own bands where its pixels and the format allow.
    std::shared_ptr<ProcessingEngine::InRAMImageFile> encoded = picture->saveToMemoryInOwnBands(freeImageFormat, 0);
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
    // What the textures hold, as they are read back (a picture of doubles
    // as floats).
    const ProcessingEngine::PixelElementType type = ImageGPU::readBackElementType(reference->getPixelElementType());

    if (kind == RK_CPU) {
        if (tiled) {
            auto gpu = std::dynamic_pointer_cast<TiledImageGPU>(renderImage(RK_GPU, true));
            return std::make_shared<TiledImageCPU>(*gpu);
        }
        auto gpu = renderImage(RK_GPU, true);
        auto result = std::make_shared<ImageCPU>(w, h, reference->getPixelFormat(), type, reference->getColourSpace());
        result->copy(*gpu);
        return result;
    }
    if (kind != RK_GPU)
        throw Exception(ET_INVALID_PARAMETERS, "Invalid image type.");

    makeContextCurrent();
    std::shared_ptr<Image> result;
    if (tiled)
        result = makePooledTiles(w, h, reference->getPixelFormat(), type, reference->getColourSpace());
    else
        result =
            std::make_shared<ImageGPU>(w, h, reference->getPixelFormat(), type, false, reference->getColourSpace());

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
