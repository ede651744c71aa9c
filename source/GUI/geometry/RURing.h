#pragma once

#include <vector>

namespace GUI
{

/// Shared rules of the circle helpers: radii are window pixels of at least
/// 0.5 (below that the segment count is undefined); vertices are (x, y)
/// pairs of doubles, counter-clockwise from angle 0; output vectors are
/// resized to fit.

/// How many straight segments a circle of `radius` needs so that no chord
/// strays more than `tolerance` from the arc; at least 3.
unsigned int calcCircleSegmentCount(double radius, double tolerance);
/// `count` points on the circle of `radius` about the origin.
void makeUnitCircle(unsigned int count, double radius, std::vector<double>& output);
/// A closed triangle strip of `vertexCount` points (an even number of at
/// least 4) between the circles of `inner` and `outer` radius: inner and
/// outer points alternate, and the last pair repeats the first.
void makeRingStrip(unsigned int vertexCount, double inner, double outer, std::vector<double>& output);
/// Draws unit-circle vertices as one line loop scaled to `radius` in
/// `colour` (four floats), with the vertex array enabled by the caller.
void drawScaledLoop(const std::vector<double>& unitCircle, double radius, const float* colour);

/// A ring between two radii, drawn about the origin of the current
/// model-view matrix: a filled strip (left out when the radii differ by less
/// than one pixel), an outline on both circles and a shadow one pixel
/// outside each outline. Owns its vertex arrays; valid once constructed.
/// Drawing needs the OpenGL context current.
class RURing
{
public:
    /// Throws `Exception` ET_OUT_OF_MEMORY when the arrays cannot be made.
    RURing(double innerRadius, double outerRadius);
    virtual ~RURing();

    /// Colours are four floats (RGBA), not null.
    void draw(const float* outlineColour, const float* fillColour, const float* shadowColour) const;

    unsigned int getSegmentCount() const { return static_cast<unsigned int>(unitCircle.size() / 2); }
    unsigned int getStripVertexCount() const { return static_cast<unsigned int>(strip.size() / 2); }
    const std::vector<double>& getUnitCircle() const { return unitCircle; }
    const std::vector<double>& getStrip() const { return strip; }
    double getInnerRadius() const { return innerRadius; }
    double getOuterRadius() const { return outerRadius; }

private:
    std::vector<double> unitCircle;
    std::vector<double> strip;
    double outerRadius;
    double innerRadius;
};

} // namespace GUI
