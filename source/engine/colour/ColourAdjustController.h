#pragma once

#include "engine/colour/ColourAdjustControllerListener.h"
#include "foundation/EventEmitter.h"

#include <Eigen/Core>

#include <list>
#include <memory>
#include <vector>

namespace ProcessingEngine
{

struct CACColourMapping;
class ColourMappingSolver;
class Image;
class ImageOperator;
class RGBColourSpace;
class UniformParameter;

/// The colour adjustments of the open image: brightness, contrast and
/// exposure (per red, green and blue channel), saturation, hue, colour
/// temperature and the list of colour mappings, kept as one 4x4 colour
/// transform that maps a pixel (r, g, b, 1) of the input colour space to the
/// output colour space.
///
/// The main frame creates one controller with the processing objects and
/// holds it by `std::shared_ptr` for its whole life. It owns its
/// colour-mapping solver and shares the mapping records with the
/// colour-mapping editor. It holds fixed-size Eigen matrices and is therefore
/// allocated 16-byte aligned (C++17 aligned new, which `std::make_shared`
/// uses). GUI thread only.
///
/// Once constructed the transform is valid: all adjustments neutral, both
/// temperatures 5000 K, no mappings, input and output "sRGB", which makes it
/// the identity within rounding.
///
/// Common rules of the setters and list operations: each stores its change,
/// runs `update` (which rebuilds the transform) and only then tells every
/// listener, in registration order, once per call, also when the value did
/// not change; the setters do not clamp. A throw from `update` leaves the
/// stored change in place and tells no listener.
///
/// The matrices are 4x4 float in homogeneous form (fourth row 0, 0, 0, 1),
/// stored column by column, acting on the column vector (r, g, b, 1).
class ColourAdjustController : public EventEmitter<ColourAdjustController, ColourAdjustControllerListener>
{
public:
    /// Throws `std::bad_alloc` when the solver cannot be allocated.
    ColourAdjustController();
    ~ColourAdjustController() override;

    /// 1 (CPU): `generatePixelProcessorCPU`; 2 (GPU):
    /// `generatePixelProcessorGPU`; any other type throws `Exception` kind
    /// `ET_UNKNOWN` "Invalid PixelProcessor type in
    /// ProcessingEngine::ColourAdjustController::generatePixelProcessorImpl".
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorImpl(int type);
    /// A new colour transformation operator whose "transform" uniform this
    /// controller writes from now on while the operator lives; it starts with
    /// the current transform. Its begin-process and begin-preview callbacks
    /// keep the controller's colour spaces in line with the images, through a
    /// plain pointer to this controller: the controller must outlive every run
    /// of the operator. Needs the current OpenGL context; throws what the
    /// operator's construction throws, and then nothing is kept.
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorGPU();
    /// Always throws the filter's "not implemented" `Exception`; nothing
    /// changes.
    virtual std::shared_ptr<ImageOperator> generatePixelProcessorCPU();

    /// Rebuilds the transform and copies its 16 floats into every transform
    /// uniform that still exists (which marks it changed), dropping those that
    /// no longer do.
    virtual void update();
    /// Re-solves the colour mappings when the list changed since the last
    /// solve, rebuilds the adjustment matrix and composes the transform.
    /// Throws what `calcColourTempAdjustTemperatures` throws; the transform
    /// then keeps its previous value.
    virtual void buildTransform();
    /// Fits the mapping matrix to the mapping list in the input colour space
    /// and marks the mappings solved.
    virtual void solveColourMappings();
    /// The adjustment matrix from the current values, in the input RGB space.
    virtual void buildAdjustmentMatrix();
    /// In temperature modes 1 to 3, derives the source and the target
    /// temperature from the shift and the input space's white-point
    /// temperature so that the target's mired value is the source's plus the
    /// shift; mode 0 changes nothing. A shift of magnitude below 1000 single
    /// epsilons sets both to the white-point temperature, whatever the mode.
    /// Otherwise an unknown mode throws `Exception` kind
    /// `ET_INVALID_PARAMETERS` and changes nothing.
    virtual void calcColourTempAdjustTemperatures();

    /// Each value setter refuses a value that is not finite (NaN, infinite)
    /// with `Exception` kind `ET_INVALID_PARAMETERS` before anything changes
    /// or anyone is told.
    void setBrightness(float brightness);
    void setContrast(float contrast);
    void setExposure(float exposure);
    void setSaturation(float saturation);
    /// The angle in radians.
    void setHue(float angle);
    /// Temperatures in kelvin, set directly (temperature mode 0).
    void setColourTemperatures(float sourceTemperature, float targetTemperature);
    /// Temperature mode 0 to 3 and a shift in mired; modes 1 to 3 derive the
    /// temperatures (`calcColourTempAdjustTemperatures`), mode 0 keeps them.
    /// Tells `colourTemperatureChanged`(mode, shift, 0), in mode 0
    /// (0, source, target). Any other mode throws `Exception` kind
    /// `ET_INVALID_PARAMETERS` before anything changes.
    void setColourTempAdjust(int mode, float shift);

    /// Colour-mapping list. Records are shared with the colour-mapping editor;
    /// a record with weight 0 (or none) is incomplete and takes no part in the
    /// solution, so adding or inserting it does not update the transform.
    /// Notifies `colourMappingAdded` with the index of the new entry.
    void addColourMapping(std::shared_ptr<CACColourMapping> record);
    /// A negative index inserts at 0, an index at or past the end appends;
    /// returns (and notifies) the index used.
    int insertColourMapping(int index, std::shared_ptr<CACColourMapping> record);
    /// The entry takes the new record and reads it again. An index outside
    /// the list throws `Exception` kind `ET_INVALID_PARAMETERS` and changes
    /// nothing.
    void modifyColourMapping(int index, std::shared_ptr<CACColourMapping> record);
    /// Later entries move down by one. An index outside the list returns false
    /// and changes and tells nothing.
    bool removeColourMapping(int index);
    /// Erases every entry and resets the solver; notifies
    /// `colourMappingsCleared`.
    void clearColourMappings();

    /// An empty pointer stands for "sRGB". Updates only when either space is
    /// another object than the one held; tells no listener.
    void setColourSpaces(std::shared_ptr<RGBColourSpace> inputSpace, std::shared_ptr<RGBColourSpace> outputSpace);

    /// The current transform: 16 floats column by column (`data()`), as the
    /// operators' "transform" uniform receives them.
    const Eigen::Matrix4f& getTransform() const { return transform; }

protected:
    /// Appends a weak reference to the "transform" uniform of an operator the
    /// controller generated; from the next `update` on it receives every
    /// transform while it lives. The uniform must hold exactly one 4x4 float
    /// matrix: an empty pointer, or any other uniform, throws `Exception`
    /// kind `ET_UNKNOWN` and changes nothing.
    void addTransformUniform(const std::shared_ptr<UniformParameter>& uniform);

    Eigen::Matrix4f transform;
    /// XYZ to XYZ, from the colour-mapping solver.
    Eigen::Matrix4f mappingMatrix;
    bool mappingsChanged;
    Eigen::Matrix4f adjustmentMatrix;
    std::shared_ptr<RGBColourSpace> inputColourSpace;
    std::shared_ptr<RGBColourSpace> outputColourSpace;
    Eigen::Vector3f brightness; ///< red, green, blue
    Eigen::Vector3f contrast;
    Eigen::Vector3f exposure;
    float saturation;
    float hue;               ///< radians
    float sourceTemperature; ///< kelvin
    float targetTemperature; ///< kelvin
    float temperatureShift;  ///< mired; read in modes 1 to 3
    int temperatureMode;
    std::unique_ptr<ColourMappingSolver> solver;

private:
    /// In order of generation. The operators own their uniforms, so a uniform
    /// that is gone means an operator that is gone.
    std::list<std::weak_ptr<UniformParameter>> transformUniforms;

    /// The update rule of adding and inserting.
    static bool takesPart(const CACColourMapping* record);
};

/// Begin-process callback of the operators the controller generates (the
/// operator's process callback type): brings the colour spaces of the
/// controller passed as user data in line with input image 0 and output image
/// 0, which rewrites the transform uniforms before the run's shader executes
/// when a space changed. A null image array, first input, first output or user
/// data throws `Exception` kind `ET_NULL_POINTER` with details "NULL
/// pointer(s) passed to cacBeginProcessFunc" and changes nothing.
void cacBeginProcessFunc(ImageOperator* imageOperator, Image** inputs, Image** outputs,
                         std::vector<std::shared_ptr<UniformParameter>> uniformParameters, void* userData);

/// The same for preview runs (the operator's preview callback type); the scale
/// is not used, and the details text names cacBeginPreviewFunc.
void cacBeginPreviewFunc(ImageOperator* imageOperator, Image** inputs, Image** outputs, double scale,
                         std::vector<std::shared_ptr<UniformParameter>> uniformParameters, void* userData);

} // namespace ProcessingEngine
