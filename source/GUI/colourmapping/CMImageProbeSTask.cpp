#include "GUI/colourmapping/CMImageProbeSTask.h"

#include "engine/operators/ImageProbe.h"
#include "foundation/Image.h"

#include <cmath>
#include <limits>
#include <utility>

namespace GUI
{

namespace
{

// Truncates toward zero into the int range; NaN becomes 0. A double outside
// the range cannot be converted directly (undefined behaviour), and such a
// rectangle is far outside any image anyway.
int truncatedToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(value));
}

} // namespace

CMImageProbeSTask::CMImageProbeSTask(std::string name, std::string description)
    : ImageProbeSTask(std::move(name), std::move(description))
{}

void CMImageProbeSTask::endTask()
{
    fileName.reset();
    rect = ImageRect();
    ImageProbeSTask::endTask();
}

void CMImageProbeSTask::startProbe(std::shared_ptr<ProcessingEngine::ImageProbe> probe,
                                   std::shared_ptr<ProcessingEngine::Image> image, const ImageRect& newRect,
                                   FileName newFileName)
{
    const int x = truncatedToInt(newRect.x > 0.0 ? newRect.x : 0.0);
    const int y = truncatedToInt(newRect.y > 0.0 ? newRect.y : 0.0);
    startTask(std::move(probe), std::move(image), x, y, truncatedToInt(newRect.width), truncatedToInt(newRect.height),
              0, nullptr);
    rect = newRect;
    fileName = std::move(newFileName);
}

} // namespace GUI
