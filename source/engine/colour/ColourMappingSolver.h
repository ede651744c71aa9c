#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

#include <Eigen/Core>

#include <array>
#include <memory>

namespace ProcessingEngine
{

struct CACColourMapping;
class RGBColourSpace;

/// Fits one 4x4 colour transform in CIE XYZ to a list of colour pairs
/// (`CACColourMapping` records): twelve models of growing freedom are fitted
/// in a fixed order, each alternating its fit with a re-estimate of every
/// pair's true source colour, each scored by how well it explains the pairs
/// with a penalty on its number of parameters; the result is the
/// score-weighted mean of their matrices.
///
/// Owned by the colour adjust controller (allocated 16-byte aligned), which
/// keeps the entry list in step with its colour-mapping list. It owns its
/// entries and models; the models refer to its entry list and cone matrices,
/// so it is neither copied nor moved. GUI thread only.
///
/// A pair is active when its entry has a record whose weight is neither 0
/// nor non-finite; only active pairs take part in a solve.
class ColourMappingSolver
{
public:
    static constexpr int kNumModels = 12;

    /// Creates the twelve models, in the order Brightness, Contrast,
    /// Exposure, Saturation, ExposureSaturation, ChromAdaptation,
    /// InvChromAdaptation, BrightnessExposure, BES, NoBrightness, AlmostFull,
    /// Full, with an empty entry list.
    ColourMappingSolver();
    virtual ~ColourMappingSolver();

    ColourMappingSolver(const ColourMappingSolver&) = delete;
    ColourMappingSolver& operator=(const ColourMappingSolver&) = delete;

    /// Appends a prepared entry for the record.
    void addColourMapping(std::shared_ptr<CACColourMapping> record);
    /// Places a prepared entry at the index (a negative index becomes 0) and
    /// returns it; an index at or past the end appends and returns the new
    /// last index.
    int insertColourMapping(std::shared_ptr<CACColourMapping> record, int index);
    /// The entry at the index takes the new record and is prepared again.
    /// Throws `Exception` kind `ET_INVALID_PARAMETERS` for an index outside
    /// the list; nothing changes then.
    void modifyColourMapping(int index, std::shared_ptr<CACColourMapping> record);
    /// Removes the entry at the index (later entries move down) and returns
    /// true; returns false and changes nothing for an index outside the list.
    bool removeColourMapping(int index);
    /// Erases every entry and resets the twelve models to their neutral
    /// parameters.
    void clearColourMappings();

    int getNumColourMappings() const { return static_cast<int>(entries.size()); }
    const ColourMappingSolverEntryList& getEntries() const { return entries; }

    /// Writes the fitted XYZ-to-XYZ transform into the result: the identity
    /// without active pairs, and also when no model reaches a finite score.
    /// A null colour space stands for "sRGB".
    void solve(Eigen::Matrix4f& result, std::shared_ptr<RGBColourSpace> colourSpace);

    /// How many models, from the front of the list, the last solve used
    /// (0 when it had no active pair): each model needs at least as many
    /// equations from the pairs as it has parameters.
    int getNumModelsUsed() const { return numModelsUsed; }

private:
    double strength;
    ColourMappingSolverEntryList entries;
    double tolerance;
    int maxIterations;
    std::array<std::shared_ptr<ColourMappingModelSolver>, kNumModels> models;
    Eigen::Matrix4f coneMatrix;
    Eigen::Matrix4f inverseConeMatrix;
    int numModelsUsed;
};

} // namespace ProcessingEngine
