#pragma once

#include <Eigen/Core>

#include <memory>

namespace ProcessingEngine
{

/// An RGB colour space: primaries, white point, black point and transfer
/// curve, with the 4x4 homogeneous matrices that convert linear RGB to CIE XYZ
/// and back (XYZ = M rgb - black point).
///
/// Colour spaces come from a built-in table (one row, "sRGB") through
/// `getColourSpace`; each is created once, on first request, and shared by
/// pointer until the program ends. Once constructed a colour space never
/// changes, so any thread may read it. It holds fixed-size Eigen matrices and
/// is therefore always allocated 16-byte aligned (C++17 aligned new, which
/// `std::make_shared` uses).
///
/// All values are single precision. Matrices are stored column by column; a
/// colour is the column vector (c0, c1, c2, 1) and the fourth row of both
/// matrices is (0, 0, 0, 1). The conversions work on linear values: the
/// transfer curve is kept for code that encodes or decodes, and nothing here
/// applies it.
class RGBColourSpace
{
public:
    /// The ICC parametric curve, one value per channel (red, green, blue) for
    /// each parameter: encoded-to-linear is (aX + b)^g + e for X >= d and
    /// cX + f for X < d.
    struct TransferCurve
    {
        Eigen::Vector3f g, a, b, c, d, e, f;
    };

    /// One row of the colour-space table.
    struct Definition
    {
        const char* name;
        TransferCurve curve;
        Eigen::Vector3f whitePoint;   ///< XYZ
        Eigen::Vector3f blackPoint;   ///< XYZ
        Eigen::Vector2f primaries[3]; ///< chromaticity (x, y) of red, green, blue
    };

    /// Builds the colour space of one table row and computes its matrices and
    /// white-point temperature. Primaries that do not span XYZ give
    /// non-finite matrices; the built-in rows do span it.
    explicit RGBColourSpace(const Definition& definition);

    /// The program-wide instance of the named colour space (exact,
    /// case-sensitive name); a null name gives the default space "sRGB".
    /// Every request for one name returns the same object. Creation on first
    /// request is guarded, so concurrent first requests get one instance.
    /// Throws `Exception` kind `ET_UNKNOWN` with details "Colour space not
    /// found." for an unknown name (also for an empty one), and `Exception`
    /// kind `ET_OUT_OF_MEMORY` when the instance cannot be allocated (a later
    /// request tries again).
    static std::shared_ptr<RGBColourSpace> getColourSpace(const char* name);

    /// The RGB-to-XYZ matrix times the vector.
    Eigen::Vector4f rgbToXYZ(const Eigen::Vector4f& rgb) const;
    /// (r, g, b) extended with w = 1; the first three components of the result.
    Eigen::Vector3f rgbToXYZ(const Eigen::Vector3f& rgb) const;
    /// The XYZ-to-RGB matrix times the vector. Results outside 0..1 are
    /// returned as they are.
    Eigen::Vector4f xyzToRGB(const Eigen::Vector4f& xyz) const;
    /// (X, Y, Z) extended with w = 1; the first three components of the result.
    Eigen::Vector3f xyzToRGB(const Eigen::Vector3f& xyz) const;

    const Eigen::Matrix4f& getRGBToXYZMatrix() const { return rgbToXYZMatrix; }
    const Eigen::Matrix4f& getXYZToRGBMatrix() const { return xyzToRGBMatrix; }
    const Eigen::Vector3f& getWhitePoint() const { return whitePoint; }
    const Eigen::Vector3f& getBlackPoint() const { return blackPoint; }
    const TransferCurve& getTransferCurve() const { return curve; }
    /// Correlated colour temperature of the white point, in kelvin.
    float getWhitePointTemperature() const { return whitePointTemperature; }

private:
    void computeMatrices();

    TransferCurve curve;
    Eigen::Matrix4f rgbToXYZMatrix;
    Eigen::Matrix4f xyzToRGBMatrix;
    Eigen::Vector3f whitePoint;
    Eigen::Vector3f blackPoint;
    Eigen::Vector2f primaries[3];
    float whitePointTemperature;
};

/// Chromaticity (x, y) of the Planckian locus at a correlated colour
/// temperature in kelvin, from a natural cubic spline in mired (1 to 1001).
/// At or below 999 K the chromaticity is that of 1001 mired; above 1000000 K
/// the first segment is extended a little below its start (to 0 mired at
/// infinity). A temperature that is not positive (0, negative or NaN) has no
/// mired value; it is taken as the coldest end of the locus, the limit
/// approached as the temperature falls to 0, i.e. the chromaticity of
/// 1001 mired.
Eigen::Vector2f colourTemperatureToChromaticity(float temperature);

/// The XYZ of the temperature's chromaticity scaled to luminance 1:
/// (x / y, 1, (1 - x - y) / y). Temperatures as for
/// `colourTemperatureToChromaticity`.
Eigen::Vector3f colourTemperatureToXYZ(float temperature);

/// Correlated colour temperature in kelvin of an XYZ colour, by the
/// two-range exponential approximation of Hernandez-Andres, Lee and Romero
/// (1999), in single precision. The approximation is meant for chromaticities
/// near the Planckian locus; far from it the result has no physical meaning
/// and may be negative or infinite. A colour without chromaticity (X + Y + Z
/// = 0), and one whose chromaticity y is exactly that of the formula's
/// epicentre (where the formula has no value), gives 0.
float calcColourTemperature(const Eigen::Vector3f& xyz);

} // namespace ProcessingEngine
