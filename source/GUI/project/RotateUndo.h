#pragma once

#include "GUI/project/CropUndo.h"

namespace GUI
{

/// The undo entry of a rotation of the image project; as a `CropUndo` it also
/// records the crop region that the rotation moved. Never merged with a
/// following crop edit. Described "Rotate the image".
class RotateUndo : public CropUndo
{
public:
    explicit RotateUndo(const std::shared_ptr<ImageProject>& project);
    ~RotateUndo() override;

    bool isValid() override;
    /// Sets the angle first, then the crop state.
    void undo() override;
    void redo() override;
    void captureNewState() override;
    bool isMergeable() override { return false; }
    std::string describeState() override;

private:
    double oldAngle = 0.0;
    double newAngle = 0.0;
};

} // namespace GUI
