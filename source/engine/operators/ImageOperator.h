#pragma once

#include "foundation/PixelFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class DataTypeDescriptor;
class Image;
class ImageOperator;
class ImOpTiledImageDriver;
class MipMappedImage;
class UniformParameter;

/// The uniform parameters of an operator, in order.
using UniformParameterList = std::vector<std::shared_ptr<UniformParameter>>;

/// Called by processing subclasses (never by `ImageOperator` itself) before
/// and after each run over images: (operator, inputs in socket order, outputs
/// in socket order, a copy of the operator's uniform parameters, user data).
using ImOpProcessFunc = void (*)(ImageOperator* imageOperator, Image** inputs, Image** outputs,
                                 UniformParameterList uniformParameters, void* userData);

/// Called in the same way around mip-level processing, with the scale
/// 1 / (mip level + 1) after the outputs.
using ImOpPreviewFunc = void (*)(ImageOperator* imageOperator, Image** inputs, Image** outputs, double scale,
                                 UniformParameterList uniformParameters, void* userData);

/// The abstract image-processing unit of the engine: a fixed number of
/// numbered input and output sockets, each with a data-type descriptor and a
/// name; uniform parameters that parameterise it; callbacks around processing
/// and preview runs; a tiled-image driver; and attached input and output
/// images (the IO buffers) it can run on without being handed images.
///
/// Held by shared pointer. The socket counts are fixed at construction; a
/// subclass constructor installs every socket's descriptor and name with
/// `setSocketType` and appends its uniform parameters. The driver is never
/// empty. Used on the GUI thread only, which holds the OpenGL context.
///
/// Common rules of the operations below:
/// - Every failure is an `OperatorException` with the title "An error
///   occurred whilst using an operator. Please submit a bug report" and the
///   failing check as details, except the refusal of a fast preview (title
///   "This operator does not provide a fast preview", empty details). A failed
///   lookup or check leaves the operator unchanged.
/// - Window arguments come in the order source x, source y, width, height,
///   destination x, destination y (image pixels): the window is read from the
///   inputs at the source and written to the outputs at the destination.
/// - Image arrays have one entry per socket, in socket order; the caller owns
///   the images.
/// - Name lookups compare whole names, case-sensitive; a null name matches
///   nothing.
/// - Socket and uniform indices are unsigned: pass a literal index as `0u`,
///   since a plain `0` also reads as a null name.
class ImageOperator
{
public:
    /// An empty driver is replaced by an `ImOpTiledImageDriver` for these
    /// socket counts, which can process only single-tile tiled images.
    ImageOperator(unsigned numInputs, unsigned numOutputs, ImOpProcessFunc beginProcess, ImOpProcessFunc endProcess,
                  void* processUserData, ImOpPreviewFunc beginPreview, ImOpPreviewFunc endPreview,
                  void* previewUserData, std::shared_ptr<ImOpTiledImageDriver> tiledImageDriver);

    ImageOperator(const ImageOperator&) = delete;
    ImageOperator& operator=(const ImageOperator&) = delete;

    /// Copies entry i of each array (which may be empty) into IO buffer i of
    /// that side; a null array empties every IO buffer of its side.
    void setIOBuffers(const std::shared_ptr<Image>* inputs, const std::shared_ptr<Image>* outputs);
    /// Empties every IO buffer, then calls `ioBuffersCleared`.
    void clearIOBuffers();

    /// Never empty.
    const std::shared_ptr<ImOpTiledImageDriver>& getTiledImageDriver() const { return tiledImageDriver; }

    virtual ~ImageOperator();

    /// Writes the socket counts through the pointers that are not null.
    virtual void getNumSockets(int* numInputs, int* numOutputs) const;
    virtual unsigned getNumInputs() const;
    virtual unsigned getNumOutputs() const;

    /// The descriptor of the first input of that name; empty when none.
    virtual std::shared_ptr<DataTypeDescriptor> getInputDescriptor(const char* name) const;
    /// Fails for an index out of range and for a socket without descriptor.
    virtual std::shared_ptr<DataTypeDescriptor> getInputDescriptor(unsigned index) const;
    virtual const std::string& getInputName(unsigned index) const;
    /// -1 when no input has that name.
    virtual int getInputIndex(const char* name) const;
    virtual std::shared_ptr<DataTypeDescriptor> getOutputDescriptor(const char* name) const;
    /// Fails for an index out of range; the descriptor may be empty.
    virtual std::shared_ptr<DataTypeDescriptor> getOutputDescriptor(unsigned index) const;
    virtual const std::string& getOutputName(unsigned index) const;
    virtual int getOutputIndex(const char* name) const;

    /// True in the base; a network answers whether it is fully connected.
    virtual bool isComplete();

    /// Process the whole images: the window is (0, 0, width of input 0, height
    /// of input 0, 0, 0); the outputs must be at least as large. `process`
    /// goes to `processWindow`, `processChecked` to `processWindowChecked`.
    virtual void process(Image** inputs, Image** outputs);
    virtual void processChecked(Image** inputs, Image** outputs);
    /// The whole attached buffers, through `processIOWindow`.
    virtual void processIOBuffers();

    /// Does the work, without checks. Empty in the base.
    virtual void processWindow(int sourceX, int sourceY, int width, int height, int destX, int destY, Image** inputs,
                               Image** outputs);
    /// Validates the images, then does the work. Empty in the base.
    virtual void processWindowChecked(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                      Image** inputs, Image** outputs);
    /// `processWindowChecked` on the attached buffers; a mip-mapped buffer
    /// stands for its level 0. Every buffer must be attached.
    virtual void processIOWindow(int sourceX, int sourceY, int width, int height, int destX, int destY);
    /// A window given in pixels of mip level `level`. The base processes the
    /// window scaled to level-0 pixels (handing on the mip-mapped images
    /// themselves) and then recomputes every level of each output above level
    /// 0 over it; it refuses `fast`, and a null output array or entry.
    virtual void processWindowMip(int x, int y, int level, int width, int height, int destX, int destY,
                                  MipMappedImage** inputs, MipMappedImage** outputs, bool fast);
    /// A preview of a window of the attached buffers at mip level `level`:
    /// through `processWindowMip` when every buffer is mip-mapped, otherwise
    /// (unless `fast`) through `processIOWindow` in level-0 pixels.
    virtual void processPreview(int x, int y, int level, int width, int height, int destX, int destY, bool fast);

    /// Describes the first attached input buffer (or, when no input is
    /// attached, output buffer 0) so that missing buffers can be made like it.
    /// Writes through the pointers that are not null; the element type only
    /// when `*elementType` is `PET_UNKNOWN`. Fails when there is no such
    /// buffer.
    virtual void getIOBufferFormat(int* width, int* height, PixelFormat* pixelFormat,
                                   PixelElementType* elementType) const;

    virtual unsigned getNumUniformParameters() const;
    /// Fails with "This image operator does not have a uniform parameter
    /// called <name>" when none has that name.
    virtual int getUniformParameterIndex(const char* name) const;
    /// Fail as `getUniformParameterIndex`.
    virtual std::shared_ptr<UniformParameter> getUniformParameter(const char* name);
    virtual std::shared_ptr<const UniformParameter> getUniformParameter(const char* name) const;
    /// Fail with "Attempted to access a non-existant uniform parameter" for an
    /// index out of range.
    virtual std::shared_ptr<UniformParameter> getUniformParameter(unsigned index);
    virtual std::shared_ptr<const UniformParameter> getUniformParameter(unsigned index) const;
    /// True when any uniform parameter's changed flag is set.
    virtual bool uniformParametersChanged() const;
    /// The `ModificationClock` stamp of the latest change that can change
    /// what the operator computes: in the base, the latest write to one of
    /// its uniform parameters. Subclasses with further state add theirs.
    virtual std::uint64_t getLastChange() const;

    /// Announces a run that processes one large image in several windows.
    /// Empty in the base.
    virtual void beginProgressiveProcess(Image* reference, unsigned imageWidth, unsigned imageHeight,
                                         PixelFormat pixelFormat, PixelElementType elementType, int windowX,
                                         int windowY, int windowWidth, int windowHeight);
    /// Ends such a run. Empty in the base.
    virtual void endProgressiveProcess();

    /// Hook at the end of `clearIOBuffers`, with the two buffer arrays, true
    /// and three zeros. Empty.
    virtual void ioBuffersCleared(std::shared_ptr<Image>* inputs, std::shared_ptr<Image>* outputs, bool all, int a,
                                  int b, int c);

    /// Whether the operator can process that image.
    virtual bool canUseImage(Image* image) = 0;

protected:
    /// The check of the whole-image entries (`process`, `processChecked`):
    /// both arrays present ("A NULL pointer was passed to one of an
    /// operator's processing methods"), then a first input whose size sets
    /// the window ("Corrupt data was passed to  one of an operator's
    /// processing methods"); `OperatorException` `OE_OPERATOR_ERROR`.
    void requireWholeImageArrays(Image** inputs, Image** outputs) const;

    /// Installs the descriptor and, when `name` is not null, the name of
    /// socket `index` of kind 1 (input) or 2 (output). Fails for an empty
    /// descriptor, then for an index out of range, then for another kind.
    void setSocketType(int socketKind, unsigned index, std::shared_ptr<DataTypeDescriptor> descriptor,
                       const char* name);

    /// Subclasses append their uniform parameters here.
    UniformParameterList& uniformParameterList() { return uniformParameters; }
    const UniformParameterList& uniformParameterList() const { return uniformParameters; }

    ImOpProcessFunc getBeginProcessFunc() const { return beginProcess; }
    ImOpProcessFunc getEndProcessFunc() const { return endProcess; }
    void* getProcessUserData() const { return processUserData; }
    ImOpPreviewFunc getBeginPreviewFunc() const { return beginPreview; }
    ImOpPreviewFunc getEndPreviewFunc() const { return endPreview; }
    void* getPreviewUserData() const { return previewUserData; }

private:
    std::vector<std::shared_ptr<DataTypeDescriptor>> inputDescriptors;
    std::vector<std::string> inputNames;
    std::vector<std::shared_ptr<DataTypeDescriptor>> outputDescriptors;
    std::vector<std::string> outputNames;
    UniformParameterList uniformParameters;
    ImOpProcessFunc beginProcess;
    ImOpProcessFunc endProcess;
    void* processUserData;
    ImOpPreviewFunc beginPreview;
    ImOpPreviewFunc endPreview;
    void* previewUserData;
    std::shared_ptr<ImOpTiledImageDriver> tiledImageDriver;
    std::vector<std::shared_ptr<Image>> inputIOBuffers;
    std::vector<std::shared_ptr<Image>> outputIOBuffers;
};
} // namespace ProcessingEngine
