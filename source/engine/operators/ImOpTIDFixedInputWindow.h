#pragma once

#include "engine/operators/ImOpTiledImageDriver.h"

namespace ProcessingEngine
{
/// A tiled-image driver whose operator reads the same window of every input:
/// with it, tiled images of any number of tiles can be processed region by
/// region. The colour filters use one with all reaches 0 and both scales 1.
///
/// Shared by pointer between a filter and the operators it generates.
class ImOpTIDFixedInputWindow : public ImOpTiledImageDriver
{
public:
    /// The window starts as the identity: all reaches 0, both scales 1.
    ImOpTIDFixedInputWindow(unsigned numInputs, unsigned numOutputs);
    ~ImOpTIDFixedInputWindow() override;

    /// Copies the window into `out` for every index and answers true; a null
    /// `out` answers false.
    bool getFixedInputWindow(unsigned index, ImOpTIDInputWindow* out) override;

    void setWindow(const ImOpTIDInputWindow& newWindow) { window = newWindow; }
    const ImOpTIDInputWindow& getWindow() const { return window; }

private:
    ImOpTIDInputWindow window;
};
} // namespace ProcessingEngine
