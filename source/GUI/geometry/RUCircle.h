#pragma once

#include <vector>

namespace GUI
{

/// A circle outline of one radius with a shadow one pixel to each side,
/// drawn about the origin of the current model-view matrix. Owns its vertex
/// array; valid once constructed. Drawing needs the OpenGL context current.
class RUCircle
{
public:
    /// Throws `Exception` ET_OUT_OF_MEMORY when the array cannot be made.
    explicit RUCircle(double radius);
    virtual ~RUCircle();

    /// Colours are four floats (RGBA), not null.
    void draw(const float* outlineColour, const float* shadowColour) const;

    unsigned int getSegmentCount() const { return static_cast<unsigned int>(unitCircle.size() / 2); }
    double getRadius() const { return radius; }

private:
    std::vector<double> unitCircle;
    double radius;
};

} // namespace GUI
