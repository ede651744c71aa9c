#include "GUI/project/ScaleUndo.h"

#include "GUI/project/ImageProject.h"
#include "foundation/Exception.h"

namespace GUI
{

namespace
{
std::shared_ptr<ImageProject> lockOrThrow(const std::weak_ptr<ImageProject>& project)
{
    std::shared_ptr<ImageProject> owner = project.lock();
    if (!owner)
        throw Exception("An unknown error occurred", "Weak pointer lost");
    return owner;
}
} // namespace

ScaleUndo::ScaleUndo(const std::shared_ptr<ImageProject>& owner) : project(owner)
{
    if (!owner)
        throw Exception(ET_NULL_POINTER, "");
    oldScale = newScale = owner->getScale();
    oldPreset = newPreset = owner->getScalePreset();
    oldPrevent = newPrevent = owner->getPreventEnlargement();
}

ScaleUndo::~ScaleUndo() = default;

bool ScaleUndo::isValid()
{
    return oldScale != newScale || oldPreset != newPreset || oldPrevent != newPrevent;
}

void ScaleUndo::captureNewState()
{
    std::shared_ptr<ImageProject> owner = lockOrThrow(project);
    newScale = owner->getScale();
    newPreset = owner->getScalePreset();
    newPrevent = owner->getPreventEnlargement();
    description = isValid() ? "Change output image scale" : "";
}

void ScaleUndo::apply(double scale, int preset, bool prevent)
{
    std::shared_ptr<ImageProject> owner = lockOrThrow(project);
    owner->setScalePreset(preset, prevent, false);
    owner->commitPendingUndo();
    // setScale holds the scale to 1 while enlargement is prevented, picks the
    // preset for the exact value and tells the listeners (final).
    owner->setScale(false, true, scale);
}

void ScaleUndo::undo()
{
    apply(oldScale, oldPreset, oldPrevent);
}

void ScaleUndo::redo()
{
    apply(newScale, newPreset, newPrevent);
}

} // namespace GUI
