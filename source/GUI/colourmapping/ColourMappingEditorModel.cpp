/*
 * Keeps the state of one editing visit and brackets its changes with an undo sub-stack. beginEdit
 * records the mapping and opens the sub-stack, the setters pass changes straight to that live
 * mapping, and closeEditSubStack or endEdit ends the bracket. The subStackOpen flag ties these
 * together: a second close returns at once, so endEdit may follow a cancelling close without
 * popping twice.
 */
#include "GUI/colourmapping/ColourMappingEditorModel.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/undo/BaseUndoStack.h"
#include "foundation/Exception.h"

namespace GUI
{

ColourMappingEditorModel::ColourMappingEditorModel(BaseUndoStack& theHistory)
    : history(theHistory), startState(std::make_shared<ColourMapping>())
{}

void ColourMappingEditorModel::beginEdit(const std::shared_ptr<ColourMapping>& theMapping, int theRow, bool isNew,
                                         const std::shared_ptr<ProcessingEngine::Image>& theImage)
{
    if (!theMapping)
        throw Exception(ET_NULL_POINTER,
                        "A null pointer was passed to GUI::ColourMappingEditorDialog::editColourMapping");
    closeEditSubStack(true);
    mapping = theMapping;
    image = theImage;
    // Copies into the existing object, so pointers obtained from getStartState stay valid but now
    // show the new visit's state.
    startState->assign(*mapping);
    newMapping = isNew;
    row = theRow;
    discardOnClose = true;
    modified = false;
    history.pushSubStack(std::make_shared<UndoStack>("Colour Mapping Edit"));
    subStackOpen = true;
}

void ColourMappingEditorModel::closeEditSubStack(bool keep)
{
    if (!subStackOpen)
        return;
    // Asked before the pop, while the sub-stack is still the current level. Without this answer,
    // cancelling a visit that changed nothing would discard an unrelated earlier action.
    const bool held = history.canUndoCurrent();
    subStackOpen = false;
    history.popSubStack();
    if (!keep && held)
        history.discardLastAction();
}

void ColourMappingEditorModel::endEdit()
{
    closeEditSubStack(true);
    mapping.reset();
    row = -1;
    discardOnClose = true;
    modified = false;
}

void ColourMappingEditorModel::setWeight(double weight, bool final)
{
    if (mapping)
        mapping->setWeight(final, static_cast<float>(weight));
}

void ColourMappingEditorModel::setIgnoreBrightness(bool ignore)
{
    if (mapping)
        mapping->setIgnoreBrightness(ignore, true);
}

double ColourMappingEditorModel::getShownWeight() const
{
    if (!mapping || !mapping->getPublishedCACColourMapping())
        return 0.0;
    return mapping->getPublishedCACColourMapping()->weight;
}

ColourMappingEditorModel::Note ColourMappingEditorModel::getNote() const
{
    if (!mapping)
        return NOTE_NONE;
    if (!mapping->getSourceImage())
        return NOTE_SELECT_IN_MAIN_WINDOW;
    if (mapping->getSourceImage() == image)
        return NOTE_EDIT_IN_MAIN_WINDOW;
    return NOTE_NONE;
}

} // namespace GUI
