#pragma once

#include "GUI/undo/UndoStackEntry.h"

#include <memory>
#include <string>

namespace GUI
{

class ImageProject;

/// The undo entry of a change of the image project's scale, scale preset or
/// prevent-enlargement flag. Holds the project weakly; operations that need
/// it throw "Weak pointer lost" once it is gone. Undo and redo never leave a
/// scale above 1 while the project prevents enlargement.
class ScaleUndo : public UndoStackEntry
{
public:
    /// A null project throws `Exception` ET_NULL_POINTER.
    explicit ScaleUndo(const std::shared_ptr<ImageProject>& project);
    ~ScaleUndo() override;

    bool isValid() override;
    const std::string& getDescription() const override { return description; }
    void undo() override;
    void redo() override;

    virtual void captureNewState();

private:
    void apply(double scale, int preset, bool prevent);

    std::weak_ptr<ImageProject> project;
    double oldScale = 1.0;
    int oldPreset = 0;
    bool oldPrevent = false;
    double newScale = 1.0;
    int newPreset = 0;
    bool newPrevent = false;
};

} // namespace GUI
