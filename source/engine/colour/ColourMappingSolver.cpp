/*
 * Turns a list of colour pairs into one matrix. Each pair becomes an entry that is prepared when
 * stored and again when a solve begins, after which a leading run of the models is fitted one
 * after another to the same entries. Those entries are shared working state: a model's iterations
 * move their working colours, so the model is scored first and the entries are reset before the
 * next one starts. The finite log scores then become relative weights for the mean matrix, which
 * the strength blends with the identity.
 */
#include "engine/colour/ColourMappingSolver.h"

#include "engine/colour/AlmostFullColourMappingModelSolver.h"
#include "engine/colour/BESModelSolver.h"
#include "engine/colour/BrightnessExposureModelSolver.h"
#include "engine/colour/BrightnessModelSolver.h"
#include "engine/colour/CACColourMapping.h"
#include "engine/colour/ChromAdaptationModelSolver.h"
#include "engine/colour/ColourMappingSolverEntry.h"
#include "engine/colour/ConeResponseMatrix.h"
#include "engine/colour/ContrastModelSolver.h"
#include "engine/colour/ExposureModelSolver.h"
#include "engine/colour/ExposureSaturationModelSolver.h"
#include "engine/colour/FullColourMappingModelSolver.h"
#include "engine/colour/InvChromAdaptationModelSolver.h"
#include "engine/colour/NoBrightnessModelSolver.h"
#include "engine/colour/SaturationModelSolver.h"
#include "foundation/Exception.h"
#include "foundation/RGBColourSpace.h"

#include <Eigen/LU>

#include <cmath>
#include <limits>
#include <utility>

namespace ProcessingEngine
{

// The inverse reads `coneMatrix`, so that member must stay declared before `inverseConeMatrix`:
// members are initialised in declaration order.
ColourMappingSolver::ColourMappingSolver()
    : strength(1.0), tolerance(1e-6), maxIterations(30), coneMatrix(coneResponseMatrix()),
      inverseConeMatrix(coneMatrix.inverse()), numModelsUsed(0)
{
    models = {
        std::make_shared<BrightnessModelSolver>(entries),
        std::make_shared<ContrastModelSolver>(entries),
        std::make_shared<ExposureModelSolver>(entries),
        std::make_shared<SaturationModelSolver>(entries),
        std::make_shared<ExposureSaturationModelSolver>(entries),
        std::make_shared<ChromAdaptationModelSolver>(entries, coneMatrix, inverseConeMatrix),
        std::make_shared<InvChromAdaptationModelSolver>(entries, coneMatrix, inverseConeMatrix),
        std::make_shared<BrightnessExposureModelSolver>(entries),
        std::make_shared<BESModelSolver>(entries),
        std::make_shared<NoBrightnessModelSolver>(entries),
        std::make_shared<AlmostFullColourMappingModelSolver>(entries),
        std::make_shared<FullColourMappingModelSolver>(entries),
    };
    entries.clear();
    for (const auto& model : models) {
        model->reset();
    }
}

ColourMappingSolver::~ColourMappingSolver() = default;

void ColourMappingSolver::addColourMapping(std::shared_ptr<CACColourMapping> record)
{
    auto entry = std::make_shared<ColourMappingSolverEntry>(std::move(record), inverseConeMatrix);
    // The entry's constructor leaves neutral means and precisions; this call derives the real ones
    // from the record.
    entry->prepare();
    entries.push_back(std::move(entry));
}

int ColourMappingSolver::insertColourMapping(std::shared_ptr<CACColourMapping> record, int index)
{
    auto entry = std::make_shared<ColourMappingSolverEntry>(std::move(record), inverseConeMatrix);
    entry->prepare();
    // In a list of three, index -2 inserts at 0, index 1 inserts at 1, and index 7 appends and
    // returns 3.
    if (index < getNumColourMappings()) {
        if (index < 0) {
            index = 0;
        }
        entries.insert(entries.begin() + index, std::move(entry));
        return index;
    }
    entries.push_back(std::move(entry));
    return getNumColourMappings() - 1;
}

void ColourMappingSolver::modifyColourMapping(int index, std::shared_ptr<CACColourMapping> record)
{
    if (index < 0 || index >= getNumColourMappings()) {
        throw Exception(ET_INVALID_PARAMETERS,
                        "Invalid index in ProcessingEngine::ColourMappingSolver::modifyColourMapping");
    }
    ColourMappingSolverEntry& entry = *entries[static_cast<size_t>(index)];
    // The record goes in first because `prepare` reads it. With a null record `prepare` only
    // resets the working colour, and the entry counts as inactive.
    entry.setColourMapping(std::move(record));
    entry.prepare();
}

bool ColourMappingSolver::removeColourMapping(int index)
{
    if (index < 0 || index >= getNumColourMappings()) {
        return false;
    }
    entries.erase(entries.begin() + index);
    return true;
}

void ColourMappingSolver::clearColourMappings()
{
    // The vector object itself stays, so the models' references to it remain valid.
    entries.clear();
    for (const auto& model : models) {
        model->reset();
    }
}

void ColourMappingSolver::solve(Eigen::Matrix4f& result, std::shared_ptr<RGBColourSpace> colourSpace)
{
    numModelsUsed = 0;
    int activeCount = 0;
    for (const auto& entry : entries) {
        if (entry->isActive()) {
            // Records are shared, so preparing again picks up values changed since the entry was
            // stored; it also restarts the working colour from the source mean.
            entry->prepare();
            ++activeCount;
        }
    }
    if (activeCount == 0) {
        result.setIdentity();
        return;
    }

    int modelCount = 0;
    // Counting stops at the first model short of equations. With two active pairs, a model taking
    // three equations per pair has six and passes with up to six parameters.
    while (modelCount < kNumModels &&
           models[modelCount]->getNumConstraints() * activeCount >= models[modelCount]->getNumParameters()) {
        ++modelCount;
    }
    numModelsUsed = modelCount;
    for (int i = 0; i < modelCount; ++i) {
        models[i]->reset();
    }
    if (!colourSpace) {
        colourSpace = RGBColourSpace::getColourSpace(nullptr);
    }

    // Fit every model, keeping its matrix and log score.
    std::array<Eigen::Matrix4f, kNumModels> matrices;
    std::array<double, kNumModels> logScores;
    for (int i = 0; i < modelCount; ++i) {
        ColourMappingModelSolver& model = *models[i];
        // Later models, with more freedom, move the source estimates less.
        const float f = static_cast<float>(static_cast<double>(maxIterations - i) * 0.75 / maxIterations + 0.25);
        for (int iteration = 0; iteration < maxIterations; ++iteration) {
            // Leaving before the update keeps the working colours that the converged fit was made
            // from, so the score judges the matrix against those same colours.
            if (model.solve(tolerance, colourSpace)) {
                break;
            }
            const Eigen::Matrix4f m = model.getMatrix();
            for (const auto& entry : entries) {
                if (entry->isActive()) {
                    // For the first model f is 1 and the new estimate replaces the old offset. For
                    // the twelfth (i = 11) it is 19 * 0.75 / 30 + 0.25 = 0.725, so 27.5% of the
                    // old offset remains.
                    entry->update(m, f);
                }
            }
        }
        // The score must be taken before the resets below, since it measures how far the working
        // colours have moved. The resets then give the next model the same starting point.
        logScores[i] = model.logScore();
        matrices[i] = model.getMatrix();
        for (const auto& entry : entries) {
            if (entry->isActive()) {
                entry->reset();
            }
        }
    }

    // Weights relative to the best score: exp(log score - best), so that
    // poor fits with small covariances, whose scores all underflow to 0,
    // still blend to a finite result. A model without a finite score takes
    // no part.
    double best = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < modelCount; ++i) {
        if (std::isfinite(logScores[i]) && logScores[i] > best) {
            best = logScores[i];
        }
    }
    if (!std::isfinite(best)) {
        result.setIdentity();
        return;
    }
    result.setZero();
    double weightSum = 0.0;
    for (int i = 0; i < modelCount; ++i) {
        if (!std::isfinite(logScores[i])) {
            continue;
        }
        // The best model gets weight 1, so the sum is at least 1 and the division below cannot
        // meet zero. Log scores of 2 and 0 give weights 1 and 0.135, or shares of about 88% and
        // 12%.
        const double weight = std::exp(logScores[i] - best);
        result += static_cast<float>(weight) * matrices[i];
        weightSum += weight;
    }
    result *= static_cast<float>(1.0 / static_cast<float>(weightSum));

    const float k = static_cast<float>(strength);
    // Together with the next line this forms k M + (1 - k) I: at k = 0.25 a diagonal element of 2
    // becomes 0.5 + 0.75 = 1.25. The constructor's strength of 1 leaves the mean as it is.
    result *= k;
    result.diagonal().array() += 1.0f - k;
}

} // namespace ProcessingEngine
