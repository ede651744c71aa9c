/*
 * Keeps one named colour and moves it between a mapping, the list row that draws it and a colour
 * chooser pop-up. Values come in from a mapping through `setFromColourMapping` or from the user
 * through `colourChooserChanged`, and both end up in `colour`, which `render` draws and `apply`
 * writes to a mapping side. Only the chooser path reports to the list; the setters just push the
 * new mean into an existing chooser. The pop-up is made on the first `openEditor` call, so code
 * that touches it first tests the weak reference.
 */
#include "GUI/colourmapping/wx/CMColourListEntry.h"

#include "GUI/colourchooser/wx/ColourChooserPanel.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/wx/CMColourListEntryListener.h"
#include "GUI/colourmapping/wx/CMCustomColourFrame.h"
#include "GUI/colourmapping/wx/ColourMappingRenderer.h"
#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "foundation/Exception.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dataview.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include <algorithm>

namespace GUI
{

CMColourListEntry::CMColourListEntry(CMColourListEntryListener* theList, const wxString& theName,
                                     const CMColourPreset& theColour, int id)
    : list(theList), name(theName), colour(theColour), colourEntryId(id)
{}

CMColourListEntry::~CMColourListEntry()
{
    // The weak reference turns null when the top-level window has already destroyed its child, so
    // the frame is not destroyed twice.
    if (customFrame)
        customFrame->Destroy();
}

void CMColourListEntry::colourChooserChanged(ColourChooserPanel* chooser, bool final)
{
    // Only the mean is replaced; the covariance and its flag stay as the last setter left them.
    colour.mean = chooser->getColourXYZ();
    if (list)
        list->colourEntryChanged(this, final);
}

void CMColourListEntry::setFromColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target)
{
    // Without a raw record the entry keeps the colour it had.
    if (!mapping || !mapping->getCACColourMapping())
        return;
    const auto& raw = *mapping->getCACColourMapping();
    setColourDistribution(target ? raw.targetMean : raw.sourceMean,
                          target ? raw.targetCovariance : raw.sourceCovariance, false);
}

void CMColourListEntry::setColourDistribution(const Eigen::Vector3f& mean, const CMColourPreset::Covariance& covariance,
                                              bool ignoreBrightness)
{
    colour.mean = mean;
    colour.covariance = covariance;
    colour.ignoreBrightness = ignoreBrightness;
    colour.hasCovariance = true;
    updateChooser();
}

void CMColourListEntry::setColour(const Eigen::Vector3f& mean, bool ignoreBrightness)
{
    colour.mean = mean;
    colour.ignoreBrightness = ignoreBrightness;
    colour.hasCovariance = false;
    updateChooser();
}

void CMColourListEntry::updateChooser()
{
    if (customFrame)
        customFrame->getChooser()->setColourXYZ(colour.mean.x(), colour.mean.y(), colour.mean.z(), true);
}

bool CMColourListEntry::render(const wxRect& cell, wxDC* dc, int state)
{
    // The swatch takes a square as wide as the cell's shorter side, and the name starts one pixel
    // after it: in a 200 x 18 cell, `side` is 18 and the text begins at `cell.x + 19`.
    const int side = std::min(cell.width, cell.height);
    dc->SetTextForeground(wxSystemSettings::GetColour((state & wxDATAVIEW_CELL_SELECTED) ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                                                         : wxSYS_COLOUR_LISTBOXTEXT));
    dc->DrawText(name, cell.x + side + 1, cell.y + 1);
    drawSwatch(wxRect(cell.x, cell.y + 1, side, cell.height), dc, state);
    return true;
}

void CMColourListEntry::apply(const std::shared_ptr<ColourMapping>& mapping, bool target, bool makeUndo)
{
    colour.apply(mapping, target, makeUndo, colourEntryId);
}

const wxBitmap* CMColourListEntry::getIcon(int size, const char* fileName)
{
    if (!icon) {
        // The empty bitmap is stored before loading, so a failed load is remembered and not tried
        // again at each repaint. The size and file name of the first call therefore decide the
        // icon for the life of the entry.
        icon = std::make_shared<wxBitmap>();
        try {
            if (size > 0)
                *icon = wxBitmap(loadIcon(static_cast<unsigned>(size), fileName));
        } catch (const Exception&) {
            // A missing icon leaves the plain swatch.
        }
    }
    return icon->IsOk() ? icon.get() : nullptr;
}

bool CMColourListEntry::drawSwatch(const wxRect& rect, wxDC* dc, int)
{
    // One pixel is left free on each side. A square of 18 gives `s` 16, `r` 8 and `q` 4, so the
    // colour mark is centred 12 pixels into the icon and fills its lower right quarter.
    const int s = std::min(rect.width, rect.height) - 2;
    const int r = s / 2;
    const wxColour rgb = ColourMappingRenderer::displayColour(colour.mean.x(), colour.mean.y(), colour.mean.z());
    if (colour.editable) {
        if (const wxBitmap* bitmap = getIcon(s, "colorize.png")) {
            dc->DrawBitmap(*bitmap, rect.x + 1, rect.y + 1, true);
            const int q = s / 4;
            const wxPoint centre(rect.x + 1 + r + q, rect.y + 1 + r + q);
            dc->SetPen(*wxBLACK_PEN);
            dc->SetBrush(*wxTRANSPARENT_BRUSH);
            dc->DrawCircle(centre, q + 1);
            dc->SetPen(*wxWHITE_PEN);
            dc->SetBrush(wxBrush(rgb));
            dc->DrawCircle(centre, q);
            return true;
        }
    }
    dc->SetPen(*wxBLACK_PEN);
    dc->SetBrush(wxBrush(rgb));
    // Using `2 * r` instead of `s` keeps the diameter even: an `s` of 15 draws a 14 pixel circle.
    dc->DrawEllipse(rect.x + 1, rect.y + 1, 2 * r, 2 * r);
    return true;
}

wxWindow* CMColourListEntry::openEditor(wxWindow* listWindow, const wxRect& itemRect)
{
    if (!colour.editable)
        return nullptr;
    if (!customFrame) {
        auto* frame = new CMCustomColourFrame(getBaseWindow(listWindow));
        if (!frame->GetHandle())
            throw Exception(ET_UNKNOWN, "Unable to create a window");
        // The reference must be set before `updateChooser`, which does nothing while it is null; a
        // new chooser would otherwise not get the entry's colour.
        customFrame = frame;
        frame->getChooser()->addListener(this);
        updateChooser();
    }
    if (customFrame->IsShown())
        customFrame->hidePopup();
    else
        customFrame->popUpBelow(listWindow, itemRect);
    return customFrame.get();
}

void CMColourListEntry::hideEditor()
{
    if (customFrame)
        customFrame->hidePopup();
}

CMPopupFrame* CMColourListEntry::getEditorWindow() const
{
    return customFrame.get();
}

} // namespace GUI
