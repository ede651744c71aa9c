/*
 * Records the angle before and after a rotation and puts either back through the project, while
 * the CropUndo base handles the crop region.
 */
#include "GUI/project/RotateUndo.h"

#include "GUI/project/ImageProject.h"

namespace GUI
{

RotateUndo::RotateUndo(const std::shared_ptr<ImageProject>& owner) : CropUndo(owner)
{
    oldAngle = owner->getRotation();
    // Until captureNewState runs the angles are equal, so only a crop difference could make the
    // entry valid.
    newAngle = oldAngle;
}

RotateUndo::~RotateUndo() = default;

bool RotateUndo::isValid()
{
    return oldAngle != newAngle || cropStateDiffers();
}

void RotateUndo::captureNewState()
{
    newAngle = lockProject()->getRotation();
    CropUndo::captureNewState();
}

std::string RotateUndo::describeState()
{
    return "Rotate the image";
}

void RotateUndo::undo()
{
    lockProject()->setRotation(false, true, oldAngle);
    CropUndo::undo();
}

void RotateUndo::redo()
{
    lockProject()->setRotation(false, true, newAngle);
    CropUndo::redo();
}

} // namespace GUI
