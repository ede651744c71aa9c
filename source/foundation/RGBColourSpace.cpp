#include "foundation/RGBColourSpace.h"

#include "foundation/Exception.h"

#include <Eigen/LU>

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace ProcessingEngine
{

namespace
{

RGBColourSpace::TransferCurve sameForAllChannels(float g, float a, float b, float c, float d, float e, float f)
{
    return {Eigen::Vector3f::Constant(g), Eigen::Vector3f::Constant(a), Eigen::Vector3f::Constant(b),
            Eigen::Vector3f::Constant(c), Eigen::Vector3f::Constant(d), Eigen::Vector3f::Constant(e),
            Eigen::Vector3f::Constant(f)};
}

struct TableRow
{
    RGBColourSpace::Definition definition;
    std::shared_ptr<RGBColourSpace> instance;
};

// The table and the default pointer are only touched under tableMutex.
std::mutex tableMutex;
std::shared_ptr<RGBColourSpace> defaultColourSpace;

std::array<TableRow, 1>& colourSpaceTable()
{
    static std::array<TableRow, 1> table = {{
        {{"sRGB",
          sameForAllChannels(2.4f, 1.0f / 1.055f, 0.055f / 1.055f, 1.0f / 12.92f, 0.04045f, 0.0f, 0.0f),
          Eigen::Vector3f(0.95047f, 1.0f, 1.08883f),
          Eigen::Vector3f(0.0f, 0.0f, 0.0f),
          {Eigen::Vector2f(0.64f, 0.33f), Eigen::Vector2f(0.30f, 0.60f), Eigen::Vector2f(0.15f, 0.06f)}},
         nullptr},
    }};
    return table;
}

std::shared_ptr<RGBColourSpace> findOrCreateLocked(const char* name)
{
    for (TableRow& row : colourSpaceTable()) {
        if (std::strcmp(row.definition.name, name) != 0) {
            continue;
        }
        if (!row.instance) {
            try {
                row.instance = std::make_shared<RGBColourSpace>(row.definition);
            } catch (const std::bad_alloc&) {
                throw Exception(ET_OUT_OF_MEMORY, "Cannot allocate memory for an RGBColourSpace object");
            }
        }
        return row.instance;
    }
    throw Exception("An unknown error occurred", "Colour space not found.");
}

// Each row's products are summed from the left, in single precision, so
// results do not depend on how the compiler would vectorise a matrix product.
Eigen::Vector4f multiply(const Eigen::Matrix4f& m, const Eigen::Vector4f& v)
{
    Eigen::Vector4f result;
    for (int row = 0; row < 4; ++row) {
        float sum = 0.0f;
        for (int column = 0; column < 4; ++column) {
            sum += m(row, column) * v(column);
        }
        result(row) = sum;
    }
    return result;
}

// Chromaticities of the Planckian locus at 1, 21, 41, ..., 1001 mired.
constexpr int kKnotCount = 51;
constexpr int kSegmentCount = kKnotCount - 1;
constexpr double kLocusKnots[kKnotCount][2] = {
    {0.241694, 0.233015}, {0.247450, 0.241876}, {0.254454, 0.252293}, {0.262730, 0.264071}, {0.272246, 0.276916},
    {0.282909, 0.290468}, {0.294585, 0.304353}, {0.307112, 0.318212}, {0.320312, 0.331728}, {0.334006, 0.344635},
    {0.348020, 0.356726}, {0.362191, 0.367846}, {0.376373, 0.377890}, {0.390438, 0.386799}, {0.404278, 0.394549},
    {0.417801, 0.401150}, {0.430937, 0.406633}, {0.443632, 0.411053}, {0.455847, 0.414475}, {0.467558, 0.416976},
    {0.478751, 0.418636}, {0.489425, 0.419539}, {0.499583, 0.419767}, {0.509238, 0.419402}, {0.518406, 0.418517},
    {0.527105, 0.417185}, {0.535358, 0.415471}, {0.543187, 0.413433}, {0.550616, 0.411127}, {0.557668, 0.408599},
    {0.564367, 0.405892}, {0.570733, 0.403044}, {0.576788, 0.400087}, {0.582553, 0.397050}, {0.588046, 0.393957},
    {0.593285, 0.390830}, {0.598285, 0.387686}, {0.603063, 0.384541}, {0.607632, 0.381408}, {0.612005, 0.378298},
    {0.616194, 0.375220}, {0.620210, 0.372182}, {0.624063, 0.369189}, {0.627762, 0.366247}, {0.631316, 0.363360},
    {0.634733, 0.360530}, {0.638021, 0.357761}, {0.641185, 0.355054}, {0.644232, 0.352411}, {0.647168, 0.349831},
    {0.649998, 0.347316},
};

// Cubic coefficients (c0 + c1 g + c2 g^2 + c3 g^3) of x and y per segment.
struct LocusSegment
{
    float x[4];
    float y[4];
};

using LocusSpline = std::array<LocusSegment, kSegmentCount>;

// Natural cubic spline (second derivative 0 at both ends) with the parameter
// running from 0 to 1 over each segment, so the knot spacing is 1. The second
// derivatives solve the tridiagonal system
//   s[i-1] + 4 s[i] + s[i+1] = 6 (k[i+1] - 2 k[i] + k[i-1]),  s[0] = s[n] = 0,
// here by the Thomas algorithm in double precision.
LocusSpline computeLocusSpline()
{
    LocusSpline spline{};
    for (int component = 0; component < 2; ++component) {
        double knot[kKnotCount];
        for (int i = 0; i < kKnotCount; ++i) {
            knot[i] = kLocusKnots[i][component];
        }
        double second[kKnotCount] = {};
        double upper[kKnotCount] = {};
        double rhs[kKnotCount] = {};
        // Forward elimination over the interior knots 1 .. n-1.
        for (int i = 1; i < kKnotCount - 1; ++i) {
            const double value = 6.0 * (knot[i + 1] - 2.0 * knot[i] + knot[i - 1]);
            const double diagonal = 4.0 - (i > 1 ? upper[i - 1] : 0.0);
            upper[i] = 1.0 / diagonal;
            rhs[i] = (value - (i > 1 ? rhs[i - 1] : 0.0)) / diagonal;
        }
        for (int i = kKnotCount - 2; i >= 1; --i) {
            second[i] = rhs[i] - upper[i] * second[i + 1];
        }
        for (int i = 0; i < kSegmentCount; ++i) {
            float* c = component == 0 ? spline[i].x : spline[i].y;
            c[0] = static_cast<float>(knot[i]);
            c[1] = static_cast<float>(knot[i + 1] - knot[i] - (2.0 * second[i] + second[i + 1]) / 6.0);
            c[2] = static_cast<float>(second[i] / 2.0);
            c[3] = static_cast<float>((second[i + 1] - second[i]) / 6.0);
        }
    }
    return spline;
}

const LocusSpline& locusSpline()
{
    static const LocusSpline spline = computeLocusSpline();
    return spline;
}

float evaluateCubic(const float c[4], float g)
{
    return c[0] + c[1] * g + c[2] * g * g + c[3] * g * g * g;
}

} // namespace

RGBColourSpace::RGBColourSpace(const Definition& definition)
    : curve(definition.curve), whitePoint(definition.whitePoint),
      blackPoint(definition.blackPoint), primaries{definition.primaries[0], definition.primaries[1],
                                                   definition.primaries[2]}
{
    computeMatrices();
    whitePointTemperature = calcColourTemperature(whitePoint);
}

void RGBColourSpace::computeMatrices()
{
    // Each primary at luminance 1, as columns; the scales S make the three
    // primaries add up to the white point.
    Eigen::Matrix3f p;
    for (int i = 0; i < 3; ++i) {
        const float x = primaries[i].x();
        const float y = primaries[i].y();
        p.col(i) = Eigen::Vector3f(x / y, 1.0f, (1.0f - x - y) / y);
    }
    const Eigen::Vector3f s = p.inverse() * whitePoint;

    rgbToXYZMatrix.setIdentity();
    rgbToXYZMatrix.topLeftCorner<3, 3>() = p * s.asDiagonal();
    rgbToXYZMatrix.topRightCorner<3, 1>() = -blackPoint;
    xyzToRGBMatrix = rgbToXYZMatrix.inverse();
}

std::shared_ptr<RGBColourSpace> RGBColourSpace::getColourSpace(const char* name)
{
    const std::lock_guard<std::mutex> guard(tableMutex);
    if (name == nullptr) {
        if (!defaultColourSpace) {
            defaultColourSpace = findOrCreateLocked("sRGB");
        }
        return defaultColourSpace;
    }
    return findOrCreateLocked(name);
}

Eigen::Vector4f RGBColourSpace::rgbToXYZ(const Eigen::Vector4f& rgb) const
{
    return multiply(rgbToXYZMatrix, rgb);
}

Eigen::Vector3f RGBColourSpace::rgbToXYZ(const Eigen::Vector3f& rgb) const
{
    return multiply(rgbToXYZMatrix, Eigen::Vector4f(rgb.x(), rgb.y(), rgb.z(), 1.0f)).head<3>();
}

Eigen::Vector4f RGBColourSpace::xyzToRGB(const Eigen::Vector4f& xyz) const
{
    return multiply(xyzToRGBMatrix, xyz);
}

Eigen::Vector3f RGBColourSpace::xyzToRGB(const Eigen::Vector3f& xyz) const
{
    return multiply(xyzToRGBMatrix, Eigen::Vector4f(xyz.x(), xyz.y(), xyz.z(), 1.0f)).head<3>();
}

Eigen::Vector2f colourTemperatureToChromaticity(float temperature)
{
    const LocusSpline& spline = locusSpline();
    int segment = kSegmentCount - 1;
    float g = 1.0f;
    // Written so that NaN takes the cold end too. Every p is range-checked
    // before it is converted to int: a tiny positive temperature gives a huge
    // (or infinite) p whose conversion would be undefined.
    if (temperature > 0.0f) {
        const float mired = 1000000.0f / temperature;
        const float p = (mired - 1.0f) / 20.0f;
        if (p <= -1.0f) {
            // Unreachable for positive temperatures (p > -0.05); kept as the
            // guard of the clamp below.
            segment = 0;
            g = 0.0f;
        } else if (p < static_cast<float>(kSegmentCount)) {
            segment = static_cast<int>(p); // truncation towards zero
            g = p - static_cast<float>(segment);
        }
    }
    const LocusSegment& s = spline[segment];
    return Eigen::Vector2f(evaluateCubic(s.x, g), evaluateCubic(s.y, g));
}

Eigen::Vector3f colourTemperatureToXYZ(float temperature)
{
    const Eigen::Vector2f c = colourTemperatureToChromaticity(temperature);
    const float x = c.x();
    const float y = c.y();
    return Eigen::Vector3f(x / y, 1.0f, (1.0f - x - y) / y);
}

float calcColourTemperature(const Eigen::Vector3f& xyz)
{
    const float sum = xyz.x() + xyz.y() + xyz.z();
    if (sum == 0.0f) {
        return 0.0f;
    }
    const float x = xyz.x() / sum;
    const float y = xyz.y() / sum;

    float denominator = y - 0.1735f;
    if (denominator == 0.0f) {
        return 0.0f;
    }
    float n = (x - 0.3366f) / denominator;
    const float t = -949.86316f + 6253.8032f * std::exp(-n / 0.92159f) + 28.70599f * std::exp(-n / 0.20039f) +
                    0.00004f * std::exp(-n / 0.07125f);
    if (t < 50000.0f) {
        return t;
    }

    denominator = y - 0.1691f;
    if (denominator == 0.0f) {
        return 0.0f;
    }
    n = (x - 0.3356f) / denominator;
    return 36284.48953f + 0.00228f * std::exp(-n / 0.07861f) + 5.4535e-36f * std::exp(-n / 0.01543f);
}

} // namespace ProcessingEngine
