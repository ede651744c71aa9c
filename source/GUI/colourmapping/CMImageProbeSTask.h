#pragma once

#include "GUI/project/ImageRect.h"
#include "engine/operators/ImageProbeSTask.h"

#include <memory>
#include <string>

namespace ProcessingEngine
{
class Image;
class ImageProbe;
} // namespace ProcessingEngine

namespace GUI
{

/// The probe task of one side of a `ColourMapping`: an `ImageProbeSTask` that
/// also remembers the rectangle (as the caller gave it, in doubles) and the
/// file name of the run it was started for, so that the mapping can take the
/// region from the task when the run finishes. Made and owned by the mapping,
/// held by shared pointer; runs on the program-wide `SlowTaskScheduler`. GUI
/// thread only.
class CMImageProbeSTask : public ProcessingEngine::ImageProbeSTask
{
public:
    using FileName = std::shared_ptr<const std::string>;

    CMImageProbeSTask(std::string name, std::string description);

    /// Drops the file name and zeroes the rectangle, then ends the run as the
    /// base does (an unfinished run is cancelled, probe and image released).
    void endTask() override;

    /// Starts a run over `rect` of `image` on the program-wide scheduler at
    /// priority 0: the position is clamped to at least 0 and the four values
    /// are truncated toward zero. Then stores `rect` and `fileName`, also when
    /// the integer width or height is 0 and nothing was scheduled. Throws what
    /// `ImageProbeSTask::startTask` throws (an empty probe or image, a
    /// negative width or height); the task is then unchanged.
    virtual void startProbe(std::shared_ptr<ProcessingEngine::ImageProbe> probe,
                            std::shared_ptr<ProcessingEngine::Image> image, const ImageRect& rect, FileName fileName);

    /// The rectangle of the current run; all zero when there is none.
    const ImageRect& getRect() const { return rect; }
    /// The file name of the current run; empty when there is none or when
    /// the image is the opened one.
    const FileName& getFileName() const { return fileName; }

private:
    ImageRect rect;
    FileName fileName;
};

} // namespace GUI
