/*
 * Turns the different ways of asking an operator to run into one call on a window of raw image
 * pointers. Whole-image calls take the window from input 0, attached buffers are resolved to plain
 * images, and mip-level windows are scaled to level-0 pixels. These paths end in processWindow or
 * processWindowChecked, both empty here, where a subclass does the work. Paths that use attached
 * buffers need setIOBuffers first. Descriptors, names and buffers lie in parallel arrays indexed
 * by socket number, and failed checks leave by exception, so no status is returned.
 */
#include "engine/operators/ImageOperator.h"

#include "engine/operators/ImOpTIDWindowWalk.h"
#include "engine/operators/ImOpTiledImageDriver.h"
#include "engine/operators/OperatorException.h"
#include "engine/operators/UniformParameter.h"
#include "foundation/Image.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImage.h"

#include <algorithm>
#include <cstring>

namespace ProcessingEngine
{
namespace
{
const char* const kNullArray = "A NULL pointer was passed to one of an operator's processing methods";
// The two blanks after "to" are part of the message as it has always read.
const char* const kCorruptFirstInput = "Corrupt data was passed to  one of an operator's processing methods";
// Differs from kCorruptFirstInput only by the single blank after "to", so the text still tells a
// null output entry from a missing first input.
const char* const kCorruptOutput = "Corrupt data was passed to one of an operator's processing methods";
const char* const kInputsMissing = "Cannot process image(s) because  one or more input image buffers are missing";
const char* const kOutputsMissing = "Cannot process image(s) because  one or more output image buffers are missing";

[[noreturn]] void fail(const std::string& details)
{
    throw OperatorException(OE_OPERATOR_ERROR, details);
}

[[noreturn]] void refuseFastPreview()
{
    throw OperatorException("This operator does not provide a fast preview", "", OE_OPERATOR_ERROR);
}

// 2 to the power `level`: one pixel of mip level `level` in level-0 pixels.
int levelScale(int level)
{
    // Levels beyond 30 would overflow; no image has that many.
    if (level < 0 || level > 30) {
        fail("Invalid mip level passed to one of an operator's processing methods");
    }
    // Level 0 gives 1 and level 3 gives 8. Level 30 gives 1073741824, the largest power of two
    // that a 32-bit int can hold.
    return 1 << level;
}

bool sameName(const std::string& socketName, const char* name)
{
    return name && socketName.size() == std::strlen(name) && socketName == name;
}

int findName(const std::vector<std::string>& names, const char* name)
{
    // The search runs upwards, so the lowest index wins among equal names: with names a, b, b,
    // looking for b gives 1.
    for (size_t i = 0; i < names.size(); ++i) {
        if (sameName(names[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
} // namespace

ImageOperator::ImageOperator(unsigned numInputs, unsigned numOutputs, ImOpProcessFunc beginProcess,
                             ImOpProcessFunc endProcess, void* processUserData, ImOpPreviewFunc beginPreview,
                             ImOpPreviewFunc endPreview, void* previewUserData,
                             std::shared_ptr<ImOpTiledImageDriver> tiledImageDriver)
    : inputDescriptors(numInputs), inputNames(numInputs), outputDescriptors(numOutputs), outputNames(numOutputs),
      beginProcess(beginProcess), endProcess(endProcess), processUserData(processUserData), beginPreview(beginPreview),
      endPreview(endPreview), previewUserData(previewUserData), tiledImageDriver(std::move(tiledImageDriver)),
      inputIOBuffers(numInputs), outputIOBuffers(numOutputs)
{
    // The "this->" is needed: the constructor parameter hides the member and has already been
    // moved from, so testing it would replace a driver the caller did supply.
    if (!this->tiledImageDriver) {
        this->tiledImageDriver = std::make_shared<ImOpTiledImageDriver>(numInputs, numOutputs);
    }
    // This reaches a virtual hook, but during construction the base version of ioBuffersCleared
    // runs, not a subclass override.
    clearIOBuffers();
}

ImageOperator::~ImageOperator() = default;

void ImageOperator::setSocketType(int socketKind, unsigned index, std::shared_ptr<DataTypeDescriptor> descriptor,
                                  const char* name)
{
    if (!descriptor) {
        fail("Bad operator child-class. A NULL pointer was passed to ProcessingEngine::ImageOperator::setSocketType");
    }
    // Both stay null for a kind other than 1 or 2. The index check then has no size to compare
    // with and is passed over, and the kind check reports the failure.
    std::vector<std::shared_ptr<DataTypeDescriptor>>* descriptors = nullptr;
    std::vector<std::string>* names = nullptr;
    if (socketKind == 1) {
        descriptors = &inputDescriptors;
        names = &inputNames;
    } else if (socketKind == 2) {
        descriptors = &outputDescriptors;
        names = &outputNames;
    }
    // With 2 inputs, kind 1 and index 2 fail here. The checks come before the first write, so a
    // failed call leaves the socket as it was.
    if (descriptors && index >= descriptors->size()) {
        fail("Bad operator child-class. Index out of bounds in ProcessingEngine::ImageOperator::setSocketType");
    }
    if (!descriptors) {
        fail("Bad operator child-class. Invalid socket type passed to "
             "ProcessingEngine::ImageOperator::setSocketType");
    }
    (*descriptors)[index] = std::move(descriptor);
    if (name) {
        (*names)[index] = name;
    }
}

// An array that is given must have an entry for each socket of its side, because the loops run to
// the socket count and cannot see the array's length.
void ImageOperator::setIOBuffers(const std::shared_ptr<Image>* inputs, const std::shared_ptr<Image>* outputs)
{
    for (size_t i = 0; i < inputIOBuffers.size(); ++i) {
        inputIOBuffers[i] = inputs ? inputs[i] : nullptr;
    }
    for (size_t j = 0; j < outputIOBuffers.size(); ++j) {
        outputIOBuffers[j] = outputs ? outputs[j] : nullptr;
    }
}

void ImageOperator::clearIOBuffers()
{
    setIOBuffers(nullptr, nullptr);
    // Called after the arrays are emptied, so an override finds empty pointers in them and not the
    // former images.
    ioBuffersCleared(inputIOBuffers.data(), outputIOBuffers.data(), true, 0, 0, 0);
}

void ImageOperator::getNumSockets(int* numInputs, int* numOutputs) const
{
    if (numInputs) {
        *numInputs = static_cast<int>(getNumInputs());
    }
    if (numOutputs) {
        *numOutputs = static_cast<int>(getNumOutputs());
    }
}

unsigned ImageOperator::getNumInputs() const
{
    return static_cast<unsigned>(inputDescriptors.size());
}

unsigned ImageOperator::getNumOutputs() const
{
    return static_cast<unsigned>(outputDescriptors.size());
}

std::shared_ptr<DataTypeDescriptor> ImageOperator::getInputDescriptor(const char* name) const
{
    const int index = findName(inputNames, name);
    // An empty result has two meanings: no input has that name, or the socket found has no
    // descriptor installed yet.
    return index < 0 ? nullptr : inputDescriptors[static_cast<size_t>(index)];
}

std::shared_ptr<DataTypeDescriptor> ImageOperator::getInputDescriptor(unsigned index) const
{
    if (index >= inputDescriptors.size()) {
        fail("Index out of bounds in ProcessingEngine::ImageOperator::getInputDescriptor");
    }
    if (!inputDescriptors[index]) {
        fail("This operator is missing a descriptor");
    }
    return inputDescriptors[index];
}

// The reference points into the operator: it ends with the operator, and a later setSocketType
// that passes a name changes the text behind it.
const std::string& ImageOperator::getInputName(unsigned index) const
{
    if (index >= inputNames.size()) {
        fail("Index out of bounds in ProcessingEngine::ImageOperator::getInputName");
    }
    return inputNames[index];
}

int ImageOperator::getInputIndex(const char* name) const
{
    return findName(inputNames, name);
}

std::shared_ptr<DataTypeDescriptor> ImageOperator::getOutputDescriptor(const char* name) const
{
    const int index = findName(outputNames, name);
    return index < 0 ? nullptr : outputDescriptors[static_cast<size_t>(index)];
}

std::shared_ptr<DataTypeDescriptor> ImageOperator::getOutputDescriptor(unsigned index) const
{
    if (index >= outputDescriptors.size()) {
        fail("Index out of bounds in ProcessingEngine::ImageOperator::getOutputDescriptor");
    }
    return outputDescriptors[index];
}

const std::string& ImageOperator::getOutputName(unsigned index) const
{
    if (index >= outputNames.size()) {
        fail("Index out of bounds in ProcessingEngine::ImageOperator::getOutputName");
    }
    return outputNames[index];
}

int ImageOperator::getOutputIndex(const char* name) const
{
    return findName(outputNames, name);
}

bool ImageOperator::isComplete()
{
    return true;
}

// Null outputs are refused even for an operator without outputs. Of the entries only input 0 is
// examined; the others are left to the processing method.
void ImageOperator::requireWholeImageArrays(Image** inputs, Image** outputs) const
{
    if (!inputs || !outputs) {
        fail(kNullArray);
    }
    // An operator without inputs has no first input to take the size from.
    if (getNumInputs() == 0 || !inputs[0]) {
        fail(kCorruptFirstInput);
    }
}

// For an input 0 of 640 by 480 the window is 640 by 480, with source and destination both at 0, 0.
void ImageOperator::process(Image** inputs, Image** outputs)
{
    requireWholeImageArrays(inputs, outputs);
    processWindow(0, 0, static_cast<int>(inputs[0]->getWidth()), static_cast<int>(inputs[0]->getHeight()), 0, 0, inputs,
                  outputs);
}

void ImageOperator::processChecked(Image** inputs, Image** outputs)
{
    requireWholeImageArrays(inputs, outputs);
    processWindowChecked(0, 0, static_cast<int>(inputs[0]->getWidth()), static_cast<int>(inputs[0]->getHeight()), 0, 0,
                         inputs, outputs);
}

void ImageOperator::processIOBuffers()
{
    if (inputIOBuffers.empty() || !inputIOBuffers[0]) {
        fail(kCorruptFirstInput);
    }
    processIOWindow(0, 0, static_cast<int>(inputIOBuffers[0]->getWidth()),
                    static_cast<int>(inputIOBuffers[0]->getHeight()), 0, 0);
}

// Not pure virtual: if a subclass leaves it empty, process returns normally without having written
// a pixel.
void ImageOperator::processWindow(int, int, int, int, int, int, Image**, Image**) {}

void ImageOperator::processWindowChecked(int, int, int, int, int, int, Image**, Image**) {}

// Resolves the buffers of both sides before the work starts, so a missing one fails before
// anything is written. The socket counts index the buffer arrays, so an override of getNumInputs
// or getNumOutputs must not exceed the constructor's counts.
void ImageOperator::processIOWindow(int sourceX, int sourceY, int width, int height, int destX, int destY)
{
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    // A mip-mapped buffer stands for its level 0, which stays referenced here
    // while the window is processed.
    ImOpSocketArray<std::shared_ptr<Image>> inputLevels(numInputs);
    ImOpSocketArray<std::shared_ptr<Image>> outputLevels(numOutputs);
    ImOpSocketArray<Image*> inputs(numInputs);
    ImOpSocketArray<Image*> outputs(numOutputs);
    for (unsigned i = 0; i < numInputs; ++i) {
        const std::shared_ptr<Image>& buffer = inputIOBuffers[i];
        if (!buffer) {
            fail(kInputsMissing);
        }
        // The pointer put into inputs only borrows the level; the reference in inputLevels is what
        // holds it until the processing call returns.
        if (auto* mipMapped = dynamic_cast<MipMappedImage*>(buffer.get())) {
            inputLevels[i] = mipMapped->getMipmap(0, TA_READ);
            inputs[i] = inputLevels[i].get();
        } else {
            inputs[i] = buffer.get();
        }
    }
    for (unsigned j = 0; j < numOutputs; ++j) {
        const std::shared_ptr<Image>& buffer = outputIOBuffers[j];
        if (!buffer) {
            fail(kOutputsMissing);
        }
        if (auto* mipMapped = dynamic_cast<MipMappedImage*>(buffer.get())) {
            outputLevels[j] = mipMapped->getMipmap(0, TA_WRITE);
            outputs[j] = outputLevels[j].get();
        } else {
            outputs[j] = buffer.get();
        }
    }
    processWindowChecked(sourceX, sourceY, width, height, destX, destY, inputs.data(), outputs.data());
}

void ImageOperator::processWindowMip(int x, int y, int level, int width, int height, int destX, int destY,
                                     MipMappedImage** inputs, MipMappedImage** outputs, bool fast)
{
    // The base always computes in level-0 pixels, so it has no quicker way to offer. Refusing
    // first means that fast with a null array still gives the preview message.
    if (fast) {
        refuseFastPreview();
    }
    // The arrays are checked before they are read, so that a null array
    // fails with its message instead of being dereferenced.
    if (!outputs || (!inputs && getNumInputs() > 0)) {
        fail(kNullArray);
    }
    const int s = levelScale(level);
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    ImOpSocketArray<Image*> inputImages(inputs, numInputs);
    ImOpSocketArray<Image*> outputImages(outputs, numOutputs);
    // At level 2 the scale is 4, so a window 64 pixels wide at x 10 becomes 256 wide at x 40.
    processWindowChecked(x * s, y * s, width * s, height * s, destX * s, destY * s, inputImages.data(),
                         outputImages.data());
    for (unsigned j = 0; j < numOutputs; ++j) {
        // processWindowChecked sees a null entry first. This test stops one that it let through
        // from being dereferenced by the refresh below.
        if (!outputs[j]) {
            fail(kCorruptOutput);
        }
        // The window was written into level 0, in level-0 pixels: every
        // level above it is refreshed from there, the requested one included.
        outputs[j]->updateRegion(static_cast<unsigned>(destX * s), static_cast<unsigned>(destY * s),
                                 static_cast<unsigned>(width * s), static_cast<unsigned>(height * s), 0, -1);
    }
}

// Tries the mip path and gives it up at the first buffer that is not mip-mapped. Later buffers are
// then not examined here, but processIOWindow checks them itself: with inputs mip-mapped, plain
// and missing, the loop ends at the second and, unless fast is set, processIOWindow reports the
// third.
void ImageOperator::processPreview(int x, int y, int level, int width, int height, int destX, int destY, bool fast)
{
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    ImOpSocketArray<MipMappedImage*> inputs(numInputs);
    ImOpSocketArray<MipMappedImage*> outputs(numOutputs);
    bool allMipMapped = true;
    for (unsigned i = 0; i < numInputs && allMipMapped; ++i) {
        if (!inputIOBuffers[i]) {
            fail(kInputsMissing);
        }
        inputs[i] = dynamic_cast<MipMappedImage*>(inputIOBuffers[i].get());
        allMipMapped = inputs[i] != nullptr;
    }
    for (unsigned j = 0; j < numOutputs && allMipMapped; ++j) {
        if (!outputIOBuffers[j]) {
            fail(kOutputsMissing);
        }
        outputs[j] = dynamic_cast<MipMappedImage*>(outputIOBuffers[j].get());
        allMipMapped = outputs[j] != nullptr;
    }
    // Also taken when there are no sockets. The fast flag is handed on, not refused, so that an
    // override of processWindowMip can honour it.
    if (allMipMapped) {
        processWindowMip(x, y, level, width, height, destX, destY, inputs.data(), outputs.data(), fast);
        return;
    }
    // processIOWindow has no parameter for fast, so the request is refused instead of being
    // silently dropped.
    if (fast) {
        refuseFastPreview();
    }
    const int s = levelScale(level);
    processIOWindow(x * s, y * s, width * s, height * s, destX * s, destY * s);
}

void ImageOperator::getIOBufferFormat(int* width, int* height, PixelFormat* pixelFormat,
                                      PixelElementType* elementType) const
{
    const Image* reference = nullptr;
    for (const auto& buffer : inputIOBuffers) {
        if (buffer) {
            reference = buffer.get();
            break;
        }
    }
    // Only output 0 is considered: with an image attached to output 1 alone, the call fails for
    // want of a reference.
    if (!reference && !outputIOBuffers.empty()) {
        reference = outputIOBuffers[0].get();
    }
    if (!reference) {
        fail("Cannot generate missing IO buffers when there are no existing IO buffers to use as a reference");
    }
    if (width) {
        *width = static_cast<int>(reference->getWidth());
    }
    if (height) {
        *height = static_cast<int>(reference->getHeight());
    }
    if (pixelFormat) {
        *pixelFormat = reference->getPixelFormat();
    }
    // A caller that has already chosen an element type keeps it.
    if (elementType && *elementType == PET_UNKNOWN) {
        *elementType = reference->getPixelElementType();
    }
}

unsigned ImageOperator::getNumUniformParameters() const
{
    return static_cast<unsigned>(uniformParameters.size());
}

int ImageOperator::getUniformParameterIndex(const char* name) const
{
    for (size_t k = 0; k < uniformParameters.size(); ++k) {
        if (name && uniformParameters[k]->getParameterName() == name) {
            return static_cast<int>(k);
        }
    }
    // A null name becomes an empty one here, because appending a null pointer to a string is
    // undefined.
    fail(std::string("This image operator does not have a uniform parameter called ") + (name ? name : ""));
}

std::shared_ptr<UniformParameter> ImageOperator::getUniformParameter(const char* name)
{
    // Relies on getUniformParameterIndex throwing for an unknown name. An override that returned
    // -1 instead would become a huge index after the cast.
    return uniformParameters[static_cast<size_t>(getUniformParameterIndex(name))];
}

std::shared_ptr<const UniformParameter> ImageOperator::getUniformParameter(const char* name) const
{
    return uniformParameters[static_cast<size_t>(getUniformParameterIndex(name))];
}

std::shared_ptr<UniformParameter> ImageOperator::getUniformParameter(unsigned index)
{
    if (index >= uniformParameters.size()) {
        fail("Attempted to access a non-existant uniform parameter");
    }
    return uniformParameters[index];
}

std::shared_ptr<const UniformParameter> ImageOperator::getUniformParameter(unsigned index) const
{
    if (index >= uniformParameters.size()) {
        fail("Attempted to access a non-existant uniform parameter");
    }
    return uniformParameters[index];
}

std::uint64_t ImageOperator::getLastChange() const
{
    // Zero remains the result when there are no parameters. Stamps of 5, 12 and 9 give 12,
    // whatever their order.
    std::uint64_t latest = 0;
    for (const auto& parameter : uniformParameters)
        latest = std::max(latest, parameter->getLastChange());
    return latest;
}

bool ImageOperator::uniformParametersChanged() const
{
    for (const auto& parameter : uniformParameters) {
        if (parameter->hasChanged()) {
            return true;
        }
    }
    return false;
}

// Empty but not pure virtual, so a run can be announced to an operator that keeps nothing from one
// window to the next.
void ImageOperator::beginProgressiveProcess(Image*, unsigned, unsigned, PixelFormat, PixelElementType, int, int, int,
                                            int)
{}

void ImageOperator::endProgressiveProcess() {}

void ImageOperator::ioBuffersCleared(std::shared_ptr<Image>*, std::shared_ptr<Image>*, bool, int, int, int) {}
} // namespace ProcessingEngine
