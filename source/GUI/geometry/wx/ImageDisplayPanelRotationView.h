#pragma once

#include "GUI/geometry/RotationViewTarget.h"

#include <type_traits> // wx/meta/convertible.h uses std::is_base_of without including it

#include <wx/weakref.h>
#include <wx/window.h>

namespace GUI
{

class ImageDisplayPanel;

/// The rotate tool's hold on a display panel: each rotation step turns the
/// panel's view about the tool's pivot. The panel belongs to the toolkit's
/// window tree; once it is destroyed the steps do nothing. GUI thread only.
class ImageDisplayPanelRotationView : public RotationViewTarget
{
public:
    /// `panel` may be null.
    explicit ImageDisplayPanelRotationView(ImageDisplayPanel* panel);

    void setViewRotation(bool final, double angle, double centreX, double centreY) override;

    ImageDisplayPanel* getPanel() const;

private:
    wxWeakRef<wxWindow> panel; // the panel, as a window: emptied when it is destroyed
};

} // namespace GUI
