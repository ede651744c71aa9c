#pragma once

#include "GUI/project/IPCPreviewUpdateListener.h"
#include "GUI/project/ImageOpen.h"
#include "GUI/project/ImageOpenTarget.h"
#include "GUI/undo/PendingEditOwner.h"
#include "foundation/EnableSharedFromThis.h"
#include "foundation/PixelFormat.h"

#include <algorithm>
#include <functional>
#include <iosfwd>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class Image;
class ImageOperator;
class ImageOperatorNetwork;
class ImageSyncGroup;
class MipMappedImage;
class RGBColourSpace;
class TiledImageCPU;
class TiledImageGPU;
} // namespace ProcessingEngine

namespace GUI
{

class ImageFileRoads;
class ImagePreviewController;
class ImageProjectListener;
class ImageProjectPrompt;
class PreviewGLContext;
class UndoStackEntry;

/// The one open photograph: it opens and closes image files, asks about
/// unsaved changes, keeps the source image (a tiled CPU copy and a tiled GPU
/// copy, both mip-mapped, tied by one sync group) and the processed GPU
/// output, hands them with the colour operator network to the preview
/// controller, renders the full corrected image and saves it, and holds the
/// output geometry: crop region, scale, rotation, output size and aspect
/// ratio, each setter recording one pending undo entry per edit.
///
/// Files are opened through the project's own `ImageOpen` (`getOpen`),
/// whose steps hand the picture to the project (its `ImageOpenTarget` side)
/// and tell the listeners; the project owns that open and the roads it
/// reads through.
///
/// Always owned by a shared pointer (`create`), in the program by the main
/// frame alone; its undo entries hold it weakly. Listeners are not owned and
/// must remove themselves before they die. Questions and file choosers go through the prompt given at creation.
/// GUI thread only. While it lives it is registered with `globalUndoStack`,
/// which finishes its pending geometry entry before undo and redo.
///
/// Geometry: the crop region lives in rotated-image pixels (the source image
/// rotated by the project's angle, its bounding box moved to the origin); a
/// negative width or height means no crop region. The saved picture covers
/// the crop region (or the whole rotated image) at the project's scale;
/// corners that the rotated source does not cover are transparent when the
/// pixel format has alpha and black otherwise.
class ImageProject : public IPCPreviewUpdateListener,
                     public PendingEditOwner,
                     public EnableSharedFromThis<ImageProject>,
                     private ImageOpenTarget
{
public:
    /// The project's scale presets.
    enum ScalePreset
    {
        SP_FULL_SIZE = 0,
        SP_EMAIL = 1,
        SP_SOCIAL = 2,
        SP_FIT_1080P = 3,
        SP_FILL_1080P = 4,
        SP_CUSTOM = 5
    };

    /// Image kinds of `renderImage`.
    enum RenderKind
    {
        RK_CPU = 1,
        RK_GPU = 2
    };

    /// A project with no image open and the geometry defaults. `prompt` may
    /// not be null; `glContext` (may be null when the caller keeps a context
    /// current itself) is made current by save and render.
    static std::shared_ptr<ImageProject> create(std::shared_ptr<ImageProjectPrompt> prompt,
                                                std::shared_ptr<PreviewGLContext> glContext);
    ~ImageProject() override;

    ImageProject(const ImageProject&) = delete;
    ImageProject& operator=(const ImageProject&) = delete;

    // Listeners ------------------------------------------------------------

    /// Appends the listener (null is ignored) and at once tells it
    /// `cropRegionChanged` with the current region and final false.
    void addListener(ImageProjectListener* listener);
    bool removeListener(ImageProjectListener* listener);

    // Opening, closing, saving --------------------------------------------

    /// Begins an open without waiting for the file: asks about unsaved
    /// changes, shows the open dialog when the path is null, when
    /// `skipExistenceTest` is false and no file exists there, or when
    /// `alwaysAsk`, closes the old image and starts `getOpen` on the file
    /// (with a first look when one was asked for and someone listens). An
    /// open under way goes on while the questions are asked, and is
    /// abandoned only once a file has been chosen: Cancel keeps it. False
    /// when the user cancelled.
    bool startOpen(const char* path, bool skipExistenceTest, bool alwaysAsk);
    /// The open of this project's files, from its start to the last piece of
    /// its whole preview: step it until it ends.
    ImageOpen& getOpen() { return *opening; }
    /// Above 0: an open first shows listeners `imageFirstLook` with a
    /// reduced picture of a JPEG file (about that many pixels on its longer
    /// side, or a progressive file's 1/8) before its full picture. 0 (the
    /// default): no first look, as a run without a window needs none.
    void setFirstLookSize(unsigned longSide) { firstLookSize = longSide; }
    /// Begins decoding the first look of `path` ahead of its open
    /// (`ImageOpen::prepareFirstLook`).
    void prepareFirstLook(const std::string& path, unsigned longSide);
    /// Begins reading the file at `path` before any project exists, with the
    /// program's roads (`ImageOpen::readAhead`).
    static void readAhead(const std::string& path, unsigned firstLookSide);
    /// Asks for a file, renders and writes the image. `saveAs` false writes
    /// back to the file last saved in this session without asking. Returns
    /// true when the file was written; failures are told to the user.
    virtual bool save(bool saveAs);
    /// Closes the image; asks about unsaved changes unless `force`. Returns
    /// false when the user cancelled. An open under way is abandoned; the
    /// history is emptied, groups still open included.
    virtual bool close(bool force);

    /// True when the newest history entry is not the one that was newest at
    /// the last save, or when an edit is still pending.
    bool isModified() const;
    /// True once an open has ended with its picture, until the image is
    /// closed (or the next open begins). While an open runs it is false,
    /// whatever of the new picture is already there: `isOpening` says so.
    bool isImageOpen() const { return hasSource() && !opening->isRunning(); }
    /// From the start of an open until it has ended (opened, failed or
    /// cancelled).
    bool isOpening() const { return opening->isRunning(); }

    const std::string& getFileName() const { return fileName; }
    const std::string& getPath() const { return path; }
    /// The file-name part of the open image's last save; empty until it is
    /// saved, and again after another open or a close.
    std::string getSavedFileName() const;

    /// The source in main memory; null without an image.
    std::shared_ptr<ProcessingEngine::MipMappedImage> getSourceImage() const;
    /// Makes the GPU copy when it does not exist yet; null without an image.
    std::shared_ptr<ProcessingEngine::MipMappedImage> getSourceImageGPU();
    /// The GPU output buffer once buffers are attached, else null.
    std::shared_ptr<ProcessingEngine::Image> getOutputImage() const;

    // Processing objects ---------------------------------------------------

    void setPreviewController(std::shared_ptr<ImagePreviewController> controller);
    void setOperatorNetwork(std::shared_ptr<ProcessingEngine::ImageOperatorNetwork> network);
    const std::shared_ptr<ImagePreviewController>& getPreviewController() const { return previewController; }

    /// Makes the output buffer and attaches source and output to the preview
    /// controller; nothing unless a controller is set and an image is open.
    void attachImageBuffers();

    // Rendering ------------------------------------------------------------

    /// The full corrected image at the project's scale, of the output
    /// buffer's kind (a tiled GPU image once buffers are attached).
    std::shared_ptr<ProcessingEngine::Image> renderFullImage();
    /// The same at `scale`; the project's scale is restored afterwards, also
    /// when the render throws.
    std::shared_ptr<ProcessingEngine::Image> renderFullImageAtScale(double scale);
    /// Renders the output geometry into a new image of `kind` (`RenderKind`),
    /// tiled or not. Throws `Exception` without an image, without a preview
    /// controller while an output buffer exists, for an invalid kind, and
    /// ET_OUT_OF_MEMORY for an output larger than `kMaxOutputSide`.
    std::shared_ptr<ProcessingEngine::Image> renderImage(int kind, bool tiled);

    /// The largest side of a rendered picture, in pixels: the size the
    /// encoders and a 32-bit byte count can still take at four bytes a pixel
    /// in both directions (65535 x 65535 x 4 < 2^34 is the encoders' own
    /// limit for most formats).
    static constexpr unsigned kMaxOutputSide = 65535;

    void previewUpdated(int x, int y, int width, int height, int flag) override;

    // Geometry queries -----------------------------------------------------

    void getImageBounds(double* minX, double* minY, double* maxX, double* maxY) const;
    /// The crop region and true when one is set; otherwise the whole rotated
    /// image and false. Null outputs are skipped.
    bool getCropRegion(double* x, double* y, double* width, double* height) const;
    void getCropSize(double* width, double* height, bool cropped) const;
    void calcOutputSize(unsigned* width, unsigned* height) const;
    static void calcAspectRatio(unsigned width, unsigned height, double* numerator, double* denominator);
    double calcScaleToFit(unsigned maxWidth, unsigned maxHeight) const;
    double calcPresetScale(int preset, bool preventEnlargement) const;

    double getScale() const { return scale; }
    int getScalePreset() const { return scalePreset; }
    bool getPreventEnlargement() const { return preventEnlargement; }
    double getRotation() const { return rotationAngle; }
    void getOutputSize(unsigned* width, unsigned* height) const;
    bool isOutputSizeLocked() const { return sizeLocked; }
    void getAspectRatio(double* numerator, double* denominator) const;
    bool isAspectRatioLocked() const { return aspectLocked; }

    // Geometry setters (make-undo records the change in the pending entry;
    // final ends the edit) ----------------------------------------------------

    bool fitCropRegion(bool makeUndo, bool final, double x, double y, double width, double height);
    void clearCropRegion();
    void clearCropIfWholeImage();
    /// A locked size below 1 or above `kMaxOutputSide` is refused with
    /// `Exception` ET_INVALID_PARAMETERS. Locking with no crop region set makes
    /// the whole rotated image the region, fitted to the size.
    void setOutputSize(unsigned width, unsigned height, bool locked, bool makeUndo);
    void unlockOutputSize(bool makeUndo);
    /// A locked ratio with a numerator or denominator below 1, and any value
    /// that is not finite, is refused with `Exception` ET_INVALID_PARAMETERS.
    /// Locking with no crop region set makes the whole rotated image the
    /// region, fitted to the ratio.
    void setAspectRatio(bool locked, bool makeUndo, bool final, double numerator, double denominator);
    void unlockAspectRatio(bool makeUndo);
    void setScalePreset(int preset, bool preventEnlargement, bool makeUndo);
    /// A scale that is not finite or not above 0 is refused with `Exception`
    /// ET_INVALID_PARAMETERS.
    void setScale(bool makeUndo, bool final, double scale);
    void setPreventEnlargement(bool prevent);
    void setRotation(bool makeUndo, bool final, double angle);

    // The pending geometry entry --------------------------------------------

    std::shared_ptr<UndoStackEntry> beginCropUndo();
    std::shared_ptr<UndoStackEntry> beginScaleUndo();
    std::shared_ptr<UndoStackEntry> beginRotateUndo();
    void commitPendingUndo();
    void finishPendingUndo();
    bool hasPendingUndo() const { return pendingUndo != nullptr; }
    /// `finishPendingUndo`.
    void finishPendingEdit() override { finishPendingUndo(); }

    void notifyCropRegionChanged(bool final);
    void notifyScaleChanged(bool final);
    void notifyOutputSizeChanged(bool flag);
    void notifyAspectRatioChanged(bool flag);
    void notifyRotationChanged(bool changed, bool final);

protected:
    ImageProject(std::shared_ptr<ImageProjectPrompt> prompt, std::shared_ptr<PreviewGLContext> glContext);

    /// Makes `source` the open image without a file, a GPU copy or buffers,
    /// with the geometry reset as an open does: enough for work that only
    /// needs the image's size.
    void adoptSourceImage(std::shared_ptr<ProcessingEngine::MipMappedImage> source);

private:
    /// Whether a picture is there, open or still being opened.
    bool hasSource() const { return sourceImage != nullptr || sourceImageGPU != nullptr; }
    /// Asks about unsaved changes until the user decides; false on Cancel.
    bool confirmUnsavedChanges(const char* message, const char* caption, bool stayOnTop);
    void connect();
    void disconnect();
    void makeContextCurrent();
    // ImageOpenTarget: the open hands its picture over through these.
    void beginOpenStep() override;
    void showFirstLook(const ProcessingEngine::JPEGFirstLook::Picture& picture) override;
    void withdrawFirstLook() override;
    void whileDecoding(unsigned width, unsigned height) override;
    void installSource(ImageOpenSource source) override;
    bool prepareStep(std::chrono::steady_clock::duration budget) override;
    void completeOpen(const std::string& path, const std::string& fileName) override;
    bool finishStep(std::chrono::steady_clock::duration budget) override;
    void discardSource() override;
    /// Drops the image and its buffers, empties the history (groups
    /// included) and tells `imageClosed`; no question asked.
    void dropImage();
    void resetGeometryForOpen();
    void resetGeometryForClose();
    /// The rotated size (W, H) of the reference image under the project's
    /// angle, and the source point that lands on the rotated origin.
    void getRotatedBounds(double angle, double* originX, double* originY, double* width, double* height) const;
    /// The image whose size the geometry refers to: the output buffer, else
    /// the source image; null without an image.
    ProcessingEngine::Image* getReferenceImage() const;
    double applyEnlargementCap(double s) const;
    void outputSizeFollowsScale();
    /// Fits the crop region (the whole rotated image when none is set) to the
    /// locks again; the result of `fitCropRegion`.
    bool refitCropRegion(bool makeUndo, bool final);
    bool writeFile(const std::string& target, int formatIndex);
    /// Renders the picture into main memory and writes it encoded in
    /// `freeImageFormat`.
    void writeEncoded(int freeImageFormat, std::ostream& out);
    /// Writes an 8-bit colour picture as a JPEG read back and compressed a
    /// tile row at a time (the processed output itself at scale 1 without a
    /// turn, else a tiled render); false, having done nothing, for other
    /// pictures.
    bool writeStreamedJPEG(std::ostream& out);
    /// Where the picture lies in `reference` when it is an untransformed
    /// rectangle of it (scale 1, no turn, whole-pixel corner inside the
    /// image); false otherwise.
    bool findUntransformedRegion(const ProcessingEngine::Image& reference, unsigned* x, unsigned* y, unsigned* width,
                                 unsigned* height) const;
    /// The rotation matrix of the project's angle and the source point that
    /// lands on the output's first pixel corner.
    void calcRenderOrigin(const ProcessingEngine::Image& reference, double m[4], double* srcX, double* srcY) const;
    /// A tiled GPU image whose tiles come from (and go back to) the
    /// program-wide texture pool, so that outputs and renders of the same
    /// size reuse their textures instead of making new ones every time.
    /// Whether `tiles` can be the output of `source`: the same size, layout
    /// and colour space.
    static bool isOutputFor(ProcessingEngine::Image& tiles, ProcessingEngine::Image& source);
    /// The output's full-size tiles for `source`, from the pool (none taken
    /// yet).
    static std::shared_ptr<ProcessingEngine::TiledImageGPU> makeOutputTiles(ProcessingEngine::Image& source);
    static std::shared_ptr<ProcessingEngine::TiledImageGPU>
    makePooledTiles(unsigned width, unsigned height, ProcessingEngine::PixelFormat format,
                    ProcessingEngine::PixelElementType type, std::shared_ptr<ProcessingEngine::RGBColourSpace> space);
    /// Throws `Exception` ET_OUT_OF_MEMORY for an output size Lumaret cannot
    /// render.
    void checkOutputSize(unsigned width, unsigned height) const;
    template <class Entry>
    std::shared_ptr<UndoStackEntry> beginUndo();
    /// One step of a geometry edit: with `makeUndo` the pending entry of the
    /// edit's kind (made when needed); without, the pending entry is settled
    /// (crop edits finish it, scale and rotation edits commit it) and null is
    /// returned.
    template <class Entry>
    std::shared_ptr<Entry> beginEdit(bool makeUndo);
    /// Captures the project's state into the step's entry (nothing without
    /// one) and settles it when the edit ends with this step.
    template <class Entry>
    void endEdit(const std::shared_ptr<Entry>& entry, bool end);
    /// Tells every listener, in order of registration; a listener may remove
    /// itself (or another) while it is told.
    template <class Visit>
    void notifyListeners(Visit visit)
    {
        const auto snapshot = listeners;
        for (ImageProjectListener* listener : snapshot)
            if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
                visit(listener);
    }

    std::shared_ptr<ImageProjectPrompt> prompt;
    std::shared_ptr<PreviewGLContext> glContext;

    std::string fileName;
    std::string path;
    std::string lastSavePath;
    int lastSaveFormat = -1;

    std::shared_ptr<ProcessingEngine::MipMappedImage> sourceImage;
    std::shared_ptr<ProcessingEngine::MipMappedImage> sourceImageGPU;
    std::shared_ptr<ProcessingEngine::ImageSyncGroup> sourceSyncGroup;
    std::shared_ptr<ProcessingEngine::Image> outputImageGPU;
    /// The output's full-size tiles, made while a JPEG's scans are decoded,
    /// for `attachImageBuffers` when the open ends.
    std::shared_ptr<ProcessingEngine::TiledImageGPU> preparedOutput;
    std::shared_ptr<ProcessingEngine::ImageSyncGroup> outputSyncGroup;
    int outputKind = 0;
    std::shared_ptr<UndoStackEntry> savedMarker;

    std::shared_ptr<ImagePreviewController> previewController;
    std::shared_ptr<ProcessingEngine::ImageOperatorNetwork> operatorNetwork;
    std::vector<ImageProjectListener*> listeners;

    double cropX = 0.0;
    double cropY = 0.0;
    double cropWidth = -1.0;
    double cropHeight = -1.0;
    double scale = 1.0;
    double rotationAngle = 0.0;
    int scalePreset = SP_FULL_SIZE;
    bool preventEnlargement = false;
    unsigned outputWidth = 0;
    unsigned outputHeight = 0;
    bool sizeLocked = false;
    double aspectNumerator = 0.0;
    double aspectDenominator = 0.0;
    bool aspectLocked = false;
    std::shared_ptr<UndoStackEntry> pendingUndo;
    unsigned firstLookSize = 0;

    std::shared_ptr<ImageFileRoads> roads;
    std::unique_ptr<ImageOpen> opening;
};

} // namespace GUI
