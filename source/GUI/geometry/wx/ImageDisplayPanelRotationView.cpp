/*
 * Passes each rotation step on to a display panel held by weak reference, so steps do nothing when
 * the panel is null or destroyed.
 */
#include "GUI/geometry/wx/ImageDisplayPanelRotationView.h"

#include "GUI/display/wx/ImageDisplayPanel.h"

namespace GUI
{

ImageDisplayPanelRotationView::ImageDisplayPanelRotationView(ImageDisplayPanel* panel)
    : panel(static_cast<wxWindow*>(panel))
{}

ImageDisplayPanel* ImageDisplayPanelRotationView::getPanel() const
{
    // The downcast holds because the constructor accepts nothing but an `ImageDisplayPanel`.
    return static_cast<ImageDisplayPanel*>(panel.get());
}

void ImageDisplayPanelRotationView::setViewRotation(bool final, double angle, double centreX, double centreY)
{
    if (ImageDisplayPanel* target = getPanel())
        target->setRotation(final ? 1 : 0, angle, centreX, centreY);
}

} // namespace GUI
