#pragma once

#include "GUI/project/ImageRect.h"
#include "GUI/undo/UndoStackEntry.h"

#include <memory>
#include <string>

namespace GUI
{

class ImageProject;

/// The undo entry of a crop, output-size or aspect-ratio edit of the image
/// project (with the scale that a crop change brings along).
///
/// It holds the project weakly and an old and a new state; both start as the
/// project's state at construction, and `captureNewState` takes the project's
/// state after each change of the edit. Undo and redo call the project's
/// setters without recording, so they make no history of their own. Every
/// operation that needs the project throws `Exception` "An unknown error
/// occurred" / "Weak pointer lost" once it is gone.
class CropUndo : public UndoStackEntry
{
public:
    /// A null project throws `Exception` ET_NULL_POINTER.
    explicit CropUndo(const std::shared_ptr<ImageProject>& project);
    ~CropUndo() override;

    bool isValid() override;
    const std::string& getDescription() const override { return description; }
    void undo() override;
    void redo() override;

    virtual void captureNewState();
    /// True when the project stands exactly where the new state left it (the
    /// region, and the size or ratio where it is locked), so a following crop
    /// edit may be folded into this entry.
    virtual bool isMergeable();
    /// The text for the current old and new states; throws "Unknown undo
    /// state" for a valid entry no rule describes (cannot happen for captured
    /// states).
    virtual std::string describeState();

protected:
    struct State
    {
        ImageRect region{0.0, 0.0, -1.0, -1.0};
        double scale = 1.0;
        bool sizeLocked = false;
        unsigned width = 0;
        unsigned height = 0;
        bool aspectLocked = false;
        double numerator = 0.0;
        double denominator = 0.0;
    };

    std::shared_ptr<ImageProject> lockProject() const;
    static State readState(const ImageProject& project);
    bool cropStateDiffers() const;
    void apply(const State& state);

    std::weak_ptr<ImageProject> project;
    State oldState;
    State newState;
};

} // namespace GUI
