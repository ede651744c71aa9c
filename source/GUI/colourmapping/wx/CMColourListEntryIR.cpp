/*
 * Extends a colour row with an image region, so that applying the row gives a mapping side the
 * image, rectangle and file name along with the colour statistics. `setFromColourMapping` fills
 * this state and must have found a region image before `apply` has any effect. The region editor
 * works on the remembered mapping itself, not on a copy held here. `openImage` depends on an
 * earlier `openEditor`, which creates the editor.
 */
#include "GUI/colourmapping/wx/CMColourListEntryIR.h"

#include "GUI/colourmapping/wx/CMImageRegionFrame.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "foundation/Exception.h"

#include <wx/bitmap.h>
#include <wx/dc.h>

#include <algorithm>

namespace GUI
{

CMColourListEntryIR::CMColourListEntryIR(CMColourListEntryListener* theList, const wxString& theName,
                                         const CMColourPreset& theColour, int id)
    : CMColourListEntry(theList, theName, theColour, id)
{}

CMColourListEntryIR::~CMColourListEntryIR()
{
    // This frame is separate from the base class's chooser frame, which stays null here because
    // `openEditor` is overridden without calling the base.
    if (regionFrame)
        regionFrame->Destroy();
}

void CMColourListEntryIR::setFromColourMapping(const std::shared_ptr<ColourMapping>& theMapping, bool theTarget)
{
    // The base call returns early for an empty mapping and leaves the mean and covariance alone;
    // only the region fields below are cleared then.
    CMColourListEntry::setFromColourMapping(theMapping, theTarget);
    mapping = theMapping;
    target = theTarget;
    if (mapping) {
        regionRect = target ? mapping->getTargetRect() : mapping->getSourceRect();
        regionImage = target ? mapping->getTargetImage() : mapping->getSourceImage();
        fileName = target ? mapping->getTargetFileName() : mapping->getSourceFileName();
    } else {
        regionRect = ImageRect();
        regionImage.reset();
        fileName.reset();
    }
    if (regionFrame)
        regionFrame->setColourMapping(mapping, target);
}

void CMColourListEntryIR::apply(const std::shared_ptr<ColourMapping>& theMapping, bool theTarget, bool makeUndo)
{
    if (!theMapping)
        throw Exception(ET_NULL_POINTER, std::string("Null pointer passed to ") + "GUI::CMColourListEntryIR::apply");
    // With no region kept, the mapping is left as it is; a null mapping has already thrown by this
    // point.
    if (!regionImage)
        return;
    if (theTarget)
        theMapping->setTargetRegionColour(regionImage, regionRect, fileName, colour.mean, colour.covariance,
                                          colourEntryId, makeUndo, true);
    else
        theMapping->setSourceRegionColour(regionImage, regionRect, fileName, colour.mean, colour.covariance,
                                          colourEntryId, makeUndo, true);
}

wxWindow* CMColourListEntryIR::openEditor(wxWindow* listWindow, const wxRect& itemRect)
{
    if (!regionFrame) {
        auto* frame = new CMImageRegionFrame(getBaseWindow(listWindow));
        if (!frame->GetHandle())
            throw Exception(ET_UNKNOWN, "Unable to create a window");
        regionFrame = frame;
        frame->getRegionEditor()->addListener(this);
        // The mapping and side may have been set while there was no frame to receive them, so a
        // new frame is given the remembered ones.
        frame->setColourMapping(mapping, target);
    }
    if (regionFrame->IsShown())
        regionFrame->hidePopup();
    else
        regionFrame->popUpBelow(listWindow, itemRect);
    return regionFrame.get();
}

void CMColourListEntryIR::hideEditor()
{
    if (regionFrame)
        regionFrame->hidePopup();
}

CMPopupFrame* CMColourListEntryIR::getEditorWindow() const
{
    return regionFrame.get();
}

bool CMColourListEntryIR::drawSwatch(const wxRect& rect, wxDC* dc, int)
{
    const int s = std::min(rect.width, rect.height) - 2;
    // `getIcon` loads once per entry, so later calls with another `s` still draw the first bitmap.
    const wxBitmap* bitmap = getIcon(s, "thumbnail.png");
    if (!bitmap)
        return false;
    dc->DrawBitmap(*bitmap, rect.x + 1, rect.y + 1, true);
    return true;
}

bool CMColourListEntryIR::openImage(const std::string& file)
{
    if (!regionFrame)
        throw Exception(ET_UNKNOWN, std::string("GUI::CMColourListEntryIR::openImage") +
                                        "failed. The edit window must be opened first.");
    return regionFrame->getRegionEditor()->loadImage(file);
}

} // namespace GUI
