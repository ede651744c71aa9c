/*
 * Restores the output scale, its preset and the prevent-enlargement flag as one step. The
 * constructor records the values before the change, captureNewState those after it, and undo and
 * redo hand one of the two sets to apply.
 */
#include "GUI/project/ScaleUndo.h"

#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListeners.h"
#include "foundation/Exception.h"

namespace GUI
{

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
    // The scales are compared exactly, so the smallest change counts, as does a new preset or flag
    // at the same scale.
    return oldScale != newScale || oldPreset != newPreset || oldPrevent != newPrevent;
}

void ScaleUndo::captureNewState()
{
    std::shared_ptr<ImageProject> owner = lockImageProject(project);
    newScale = owner->getScale();
    newPreset = owner->getScalePreset();
    newPrevent = owner->getPreventEnlargement();
    description = isValid() ? "Change output image scale" : "";
}

void ScaleUndo::apply(double scale, int preset, bool prevent)
{
    std::shared_ptr<ImageProject> owner = lockImageProject(project);
    // The flag must be restored before the scale: going back to a scale of 2 while enlargement is
    // still prevented would give 1.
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
