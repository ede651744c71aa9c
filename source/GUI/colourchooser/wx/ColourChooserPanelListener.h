#pragma once

namespace GUI
{

class ColourChooserPanel;

/// Told by a `ColourChooserPanel` about every change of its colour; reads
/// the colour with `ColourChooserPanel::getColourXYZ`. `final` is false while
/// a drag, a slider scroll or a held spin arrow goes on. Not owned by the
/// panel; registered listeners must outlive it or its reports.
class ColourChooserPanelListener
{
public:
    virtual ~ColourChooserPanelListener() = default;
    virtual void colourChooserChanged(ColourChooserPanel* chooser, bool final) = 0;
};

} // namespace GUI
