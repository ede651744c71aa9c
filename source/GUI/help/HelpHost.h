#pragma once

namespace GUI
{

/// What the help windows (welcome window, video tutorials) ask of the main
/// window they belong to: the help subsystem owns this seam and the main
/// window implements it, so the help windows never include the frame. The
/// host outlives the help windows it is given to (they are its children).
/// GUI thread only.
class HelpHost
{
public:
    virtual ~HelpHost() = default;

    /// Shows the video tutorials window (made once, shown again later).
    virtual void showVideoTutorials() = 0;
    /// Opens the sample photograph shipped beside the program's data.
    virtual void openSampleImage() = 0;
    /// Asks for a photograph and opens it, as File > Open does.
    virtual void openPhoto() = 0;
};

} // namespace GUI
