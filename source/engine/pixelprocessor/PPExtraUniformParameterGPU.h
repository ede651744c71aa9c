#pragma once

#include "engine/pixelprocessor/PPUniformParameterGPU.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class PPExtraUniformParameterGPU;

/// Recomputes the value of an extra uniform from the program's state. Held by
/// shared pointer by every extra uniform it serves.
class PPExtraUniformParameterGPUUpdater
{
public:
    virtual ~PPExtraUniformParameterGPUUpdater() = default;

    /// Writes the uniform's new value and answers true when it changed (or
    /// when `force` asks for a write regardless).
    virtual bool update(PPExtraUniformParameterGPU& uniform, bool force) = 0;
};

/// A uniform that the driver workarounds add to a generated shader without
/// the program knowing it: its own text for the top of the shader and an
/// updater that recomputes its value.
class PPExtraUniformParameterGPU : public PPUniformParameterGPU
{
public:
    /// `prelude` may be null (no text); a null updater throws
    /// `PPE_UNKNOWN_ERROR`.
    PPExtraUniformParameterGPU(int arrayLength, PixelProcessor* owner, int dataType, int numComponents, int elementType,
                               const char* prelude, const PPUniformFreezeInfo* freezeRecord,
                               const std::shared_ptr<PPExtraUniformParameterGPUUpdater>& updater);
    ~PPExtraUniformParameterGPU() override = default;

    /// Writes the prelude text.
    virtual void writePrelude(std::ostream& stream) const;

    /// Asks the updater; when it reports a change the changed flag is set and
    /// the answer is true, else the flag stays as it was.
    virtual bool update(bool force);

    const char* getClassName() const override { return "ProcessingEngine::PPExtraUniformParameterGPU"; }

private:
    std::string prelude;
    std::shared_ptr<PPExtraUniformParameterGPUUpdater> updater;
};
} // namespace ProcessingEngine
