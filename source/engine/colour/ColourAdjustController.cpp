#include "engine/colour/ColourAdjustController.h"

#include "engine/colour/CACColourMapping.h"
#include "engine/colour/ColourMappingSolver.h"
#include "engine/colour/ColourTransformationFilter.h"
#include "engine/colour/ConeResponseMatrix.h"
#include "engine/operators/ImageOperator.h"
#include "engine/operators/UniformParameter.h"
#include "engine/types/PPDataTypes.h"
#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/RGBColourSpace.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace ProcessingEngine
{

namespace
{
// A shift this close to 0 (1000 single-precision epsilons) counts as none.
constexpr double kNeutralShift = 1.1920928955078125e-4;

std::shared_ptr<RGBColourSpace> orSRGB(std::shared_ptr<RGBColourSpace> space)
{
    return space ? std::move(space) : RGBColourSpace::getColourSpace("sRGB");
}

void followImageColourSpaces(Image** inputs, Image** outputs, void* userData, const char* details)
{
    if (!inputs || !outputs || !inputs[0] || !outputs[0] || !userData) {
        throw Exception(ET_NULL_POINTER, details);
    }
    // The operator was generated with its controller as user data.
    auto* controller = static_cast<ColourAdjustController*>(userData);
    controller->setColourSpaces(inputs[0]->getColourSpace(), outputs[0]->getColourSpace());
}

// A NaN or infinite adjustment would poison the whole transform, and a NaN
// never compares equal to itself, so an editor that follows the notification
// could never settle. Refused before anything changes.
void refuseNonFinite(float value, const char* setter)
{
    if (!std::isfinite(value)) {
        throw Exception(ET_INVALID_PARAMETERS, std::string("A value that is not finite was passed to "
                                                           "ProcessingEngine::ColourAdjustController::") +
                                                   setter);
    }
}
} // namespace

ColourAdjustController::ColourAdjustController()
    : transform(Eigen::Matrix4f::Identity()), mappingMatrix(Eigen::Matrix4f::Identity()), mappingsChanged(true),
      adjustmentMatrix(Eigen::Matrix4f::Identity()), brightness(Eigen::Vector3f::Zero()),
      contrast(Eigen::Vector3f::Ones()), exposure(Eigen::Vector3f::Ones()), saturation(1.0f), hue(0.0f),
      sourceTemperature(5000.0f), targetTemperature(5000.0f), temperatureShift(0.0f), temperatureMode(0),
      solver(std::make_unique<ColourMappingSolver>())
{
    inputColourSpace = RGBColourSpace::getColourSpace("sRGB");
    outputColourSpace = inputColourSpace;
    // Inside the constructor this is the controller's own build, whatever a
    // subclass overrides.
    buildTransform();
}

ColourAdjustController::~ColourAdjustController() = default;

// The filter stores the callbacks as the operator's callback types; a change
// of either signature must not compile into a mismatched call.
static_assert(std::is_same_v<decltype(&cacBeginProcessFunc), ImOpProcessFunc>,
              "cacBeginProcessFunc must have the operator's begin-process type");
static_assert(std::is_same_v<decltype(&cacBeginPreviewFunc), ImOpPreviewFunc>,
              "cacBeginPreviewFunc must have the operator's begin-preview type");

std::shared_ptr<ImageOperator> ColourAdjustController::generatePixelProcessorImpl(int type)
{
    switch (type) {
    case PPT_CPU:
        return generatePixelProcessorCPU();
    case PPT_GPU:
        return generatePixelProcessorGPU();
    default:
        throw Exception(ET_UNKNOWN, "Invalid PixelProcessor type in "
                                    "ProcessingEngine::ColourAdjustController::generatePixelProcessorImpl");
    }
}

std::shared_ptr<ImageOperator> ColourAdjustController::generatePixelProcessorGPU()
{
    ColourTransformationFilter filter(cacBeginProcessFunc, this, cacBeginPreviewFunc, this);
    std::shared_ptr<ImageOperator> imageOperator = filter.generatePixelProcessorGPU();
    addTransformUniform(imageOperator->getUniformParameter(0u));
    update();
    return imageOperator;
}

std::shared_ptr<ImageOperator> ColourAdjustController::generatePixelProcessorCPU()
{
    ColourTransformationFilter filter(nullptr, nullptr, nullptr, nullptr);
    return filter.generatePixelProcessorCPU();
}

void ColourAdjustController::update()
{
    buildTransform();
    for (auto entry = transformUniforms.begin(); entry != transformUniforms.end();) {
        if (const std::shared_ptr<UniformParameter> uniform = entry->lock()) {
            uniform->setAll(transform.data());
            ++entry;
        } else {
            entry = transformUniforms.erase(entry);
        }
    }
}

void ColourAdjustController::addTransformUniform(const std::shared_ptr<UniformParameter>& uniform)
{
    if (!uniform) {
        throw Exception(ET_UNKNOWN, "The target image operator doesn't have a uniform parameter. "
                                    "Expected one called \"transform\".");
    }
    // `update` copies the uniform's whole size from the 16 floats of the
    // transform: anything larger would be read past the matrix.
    if (uniform->getDataType() != PPDT_MATRIX || uniform->getNumComponents() != 16 ||
        uniform->getElementType() != PPET_FLOAT || uniform->getArrayLength() != 1) {
        throw Exception(ET_UNKNOWN, "The target image operator's uniform parameter is not one 4x4 float matrix. "
                                    "Expected one called \"transform\".");
    }
    transformUniforms.push_back(uniform);
}

void ColourAdjustController::buildTransform()
{
    if (mappingsChanged) {
        solveColourMappings();
    }
    buildAdjustmentMatrix();
    const Eigen::Matrix4f& p = inputColourSpace->getRGBToXYZMatrix();
    const Eigen::Matrix4f& q = inputColourSpace->getXYZToRGBMatrix();
    Eigen::Matrix4f built = adjustmentMatrix * q * mappingMatrix * p;
    if (outputColourSpace != inputColourSpace) {
        built = outputColourSpace->getXYZToRGBMatrix() * p * built;
    }
    transform = built;
}

void ColourAdjustController::solveColourMappings()
{
    solver->solve(mappingMatrix, inputColourSpace);
    mappingsChanged = false;
}

void ColourAdjustController::buildAdjustmentMatrix()
{
    // Modes 1 to 3 follow the white point of the current input space.
    calcColourTempAdjustTemperatures();

    const Eigen::Matrix4f& p = inputColourSpace->getRGBToXYZMatrix();
    const Eigen::Matrix4f& q = inputColourSpace->getXYZToRGBMatrix();

    // Temperature adaptation: scales by the ratios of the two white points'
    // XYZ values inside the cone space.
    Eigen::Matrix4f adaptation = Eigen::Matrix4f::Identity();
    if (targetTemperature != sourceTemperature && sourceTemperature != 0.0f && targetTemperature != 0.0f) {
        const Eigen::Vector3f ws = colourTemperatureToXYZ(sourceTemperature);
        const Eigen::Vector3f wt = colourTemperatureToXYZ(targetTemperature);
        Eigen::Matrix4f d = Eigen::Matrix4f::Identity();
        for (int i = 0; i < 3; ++i) {
            d(i, i) = wt(i) / ws(i);
        }
        adaptation = q * inverseConeResponseMatrix() * d * coneResponseMatrix() * p;
    }

    Eigen::Matrix4f exposureMatrix = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f brightnessMatrix = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f contrastMatrix = Eigen::Matrix4f::Identity();
    for (int i = 0; i < 3; ++i) {
        exposureMatrix(i, i) = exposure(i);
        brightnessMatrix(i, 3) = brightness(i);
        // Contrast scales about 0.5.
        contrastMatrix(i, i) = contrast(i);
        contrastMatrix(i, 3) = 0.5f * (1.0f - contrast(i));
    }

    // Saturation blends each colour with its luminance grey; the luminance
    // weights are the Y row of the input space.
    Eigen::Matrix4f saturationMatrix = Eigen::Matrix4f::Identity();
    const float toGrey = 1.0f - saturation;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            saturationMatrix(r, c) = (r == c ? saturation : 0.0f) + toGrey * p(1, c);
        }
    }

    // Hue rotates about the grey axis (1, 1, 1).
    const double cosHue = std::cos(static_cast<double>(hue));
    const double sinHue = std::sin(static_cast<double>(hue));
    const float oneThird = static_cast<float>(1.0 / 3.0);
    const float invSqrt3 = static_cast<float>(1.0 / std::sqrt(3.0));
    const double onAxis = (1.0 - cosHue) * oneThird;
    const double across = sinHue * invSqrt3;
    const float diagonal = static_cast<float>(cosHue + onAxis);
    const float ahead = static_cast<float>(onAxis + across);  // K = +1
    const float behind = static_cast<float>(onAxis - across); // K = -1
    Eigen::Matrix4f hueMatrix = Eigen::Matrix4f::Identity();
    hueMatrix(0, 0) = diagonal;
    hueMatrix(0, 1) = behind;
    hueMatrix(0, 2) = ahead;
    hueMatrix(1, 0) = ahead;
    hueMatrix(1, 1) = diagonal;
    hueMatrix(1, 2) = behind;
    hueMatrix(2, 0) = behind;
    hueMatrix(2, 1) = ahead;
    hueMatrix(2, 2) = diagonal;

    // Applied to a pixel: adaptation, exposure, brightness, contrast,
    // saturation, hue.
    adjustmentMatrix = hueMatrix * saturationMatrix * contrastMatrix * brightnessMatrix * exposureMatrix * adaptation;
}

void ColourAdjustController::calcColourTempAdjustTemperatures()
{
    if (temperatureMode == 0) {
        return;
    }
    const float whiteTemperature = inputColourSpace->getWhitePointTemperature();
    const float shift = temperatureShift;
    if (shift > -kNeutralShift && shift < kNeutralShift) {
        sourceTemperature = whiteTemperature;
        targetTemperature = whiteTemperature;
        return;
    }
    const double t0 = whiteTemperature;
    const double s = shift;
    float source;
    float target;
    switch (temperatureMode) {
    case 1:
        // The source's mired value is the white point's minus the shift.
        target = whiteTemperature;
        source = static_cast<float>(t0 * 1e6 / (1e6 - t0 * s));
        break;
    case 2:
        // The target's mired value is the white point's plus the shift.
        source = whiteTemperature;
        target = static_cast<float>(t0 * 1e6 / (t0 * s + 1e6));
        break;
    case 3: {
        // The same number of kelvin c on either side of the white point, with
        // 1e6 / (t0 + c) - 1e6 / (t0 - c) = s; the root that is small for a
        // small shift.
        const float c = static_cast<float>((1e6 - std::sqrt(t0 * t0 * s * s + 1e12)) / s);
        source = whiteTemperature - c;
        target = whiteTemperature + c;
        break;
    }
    default:
        throw Exception(ET_INVALID_PARAMETERS,
                        "Invalid colour temperature mode in "
                        "ProcessingEngine::ColourAdjustController::calcColourTempAdjustTemperatures");
    }
    // Past infinity the mired scale wraps into negative kelvin.
    sourceTemperature = source < 0.0f ? 1e6f : source;
    targetTemperature = target < 0.0f ? 1e6f : target;
}

void ColourAdjustController::setBrightness(float value)
{
    refuseNonFinite(value, "setBrightness");
    brightness.setConstant(value);
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.brightnessChanged(this, value); });
}

void ColourAdjustController::setContrast(float value)
{
    refuseNonFinite(value, "setContrast");
    contrast.setConstant(value);
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.contrastChanged(this, value); });
}

void ColourAdjustController::setExposure(float value)
{
    refuseNonFinite(value, "setExposure");
    exposure.setConstant(value);
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.exposureChanged(this, value); });
}

void ColourAdjustController::setSaturation(float value)
{
    refuseNonFinite(value, "setSaturation");
    saturation = value;
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.saturationChanged(this, value); });
}

void ColourAdjustController::setHue(float angle)
{
    refuseNonFinite(angle, "setHue");
    hue = angle;
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.hueChanged(this, angle); });
}

void ColourAdjustController::setColourTemperatures(float source, float target)
{
    refuseNonFinite(source, "setColourTemperatures");
    refuseNonFinite(target, "setColourTemperatures");
    sourceTemperature = source;
    targetTemperature = target;
    temperatureMode = 0;
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.colourTemperatureChanged(this, 0, source, target); });
}

void ColourAdjustController::setColourTempAdjust(int mode, float shift)
{
    // Checked before anything is stored: a stored unknown mode would make
    // every later build throw.
    if (mode < 0 || mode > 3) {
        throw Exception(ET_INVALID_PARAMETERS,
                        "Invalid colour temperature mode in "
                        "ProcessingEngine::ColourAdjustController::calcColourTempAdjustTemperatures");
    }
    refuseNonFinite(shift, "setColourTempAdjust");
    temperatureMode = mode;
    temperatureShift = shift;
    calcColourTempAdjustTemperatures();
    update();
    if (mode == 0) {
        // Mode 0 keeps the temperatures set directly, and its notification
        // carries them.
        notifyListeners([&](ColourAdjustControllerListener& l) {
            l.colourTemperatureChanged(this, 0, sourceTemperature, targetTemperature);
        });
    } else {
        notifyListeners(
            [&](ColourAdjustControllerListener& l) { l.colourTemperatureChanged(this, mode, shift, 0.0f); });
    }
}

bool ColourAdjustController::takesPart(const CACColourMapping* record)
{
    // A NaN weight is not 0: the solver decides what to make of it.
    return record && record->weight != 0.0;
}

void ColourAdjustController::addColourMapping(std::shared_ptr<CACColourMapping> record)
{
    const bool changes = takesPart(record.get());
    solver->addColourMapping(std::move(record));
    if (changes) {
        mappingsChanged = true;
        update();
    }
    const int index = solver->getNumColourMappings() - 1;
    notifyListeners([&](ColourAdjustControllerListener& l) { l.colourMappingAdded(this, index); });
}

int ColourAdjustController::insertColourMapping(int index, std::shared_ptr<CACColourMapping> record)
{
    const bool changes = takesPart(record.get());
    const int used = solver->insertColourMapping(std::move(record), index);
    if (changes) {
        mappingsChanged = true;
        update();
    }
    notifyListeners([&](ColourAdjustControllerListener& l) { l.colourMappingAdded(this, used); });
    return used;
}

void ColourAdjustController::modifyColourMapping(int index, std::shared_ptr<CACColourMapping> record)
{
    // The solver checks the index before it changes anything.
    solver->modifyColourMapping(index, std::move(record));
    mappingsChanged = true;
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.colourMappingModified(this, index); });
}

bool ColourAdjustController::removeColourMapping(int index)
{
    if (!solver->removeColourMapping(index)) {
        return false;
    }
    mappingsChanged = true;
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.colourMappingRemoved(this, index); });
    return true;
}

void ColourAdjustController::clearColourMappings()
{
    solver->clearColourMappings();
    mappingsChanged = true;
    update();
    notifyListeners([&](ColourAdjustControllerListener& l) { l.colourMappingsCleared(this); });
}

void ColourAdjustController::setColourSpaces(std::shared_ptr<RGBColourSpace> inputSpace,
                                             std::shared_ptr<RGBColourSpace> outputSpace)
{
    inputSpace = orSRGB(std::move(inputSpace));
    outputSpace = orSRGB(std::move(outputSpace));
    if (inputSpace == inputColourSpace && outputSpace == outputColourSpace) {
        return;
    }
    inputColourSpace = std::move(inputSpace);
    outputColourSpace = std::move(outputSpace);
    update();
}

void cacBeginProcessFunc(ImageOperator* /*imageOperator*/, Image** inputs, Image** outputs,
                         std::vector<std::shared_ptr<UniformParameter>> /*uniformParameters*/, void* userData)
{
    followImageColourSpaces(inputs, outputs, userData, "NULL pointer(s) passed to cacBeginProcessFunc");
}

void cacBeginPreviewFunc(ImageOperator* /*imageOperator*/, Image** inputs, Image** outputs, double /*scale*/,
                         std::vector<std::shared_ptr<UniformParameter>> /*uniformParameters*/, void* userData)
{
    followImageColourSpaces(inputs, outputs, userData, "NULL pointer(s) passed to cacBeginPreviewFunc");
}

} // namespace ProcessingEngine
