#pragma once

#include "GUI/colourchooser/wx/ColourChooserPanelListener.h"
#include "GUI/colourmapping/CMColourPreset.h"
#include "foundation/EnableSharedFromThis.h"

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <memory>

class wxBitmap;
class wxDC;
class wxWindow;

namespace GUI
{

class CMColourListEntryListener;
class CMCustomColourFrame;
class CMPopupFrame;
class ColourMapping;

/// One row of a colour list: a named colour (XYZ mean, and a covariance when
/// `hasCovariance`) that can be applied to a side of a mapping. The "Custom
/// colour" row is editable: it draws an icon marked with its colour and
/// opens a colour chooser pop-up, whose changes become its colour and are
/// reported to the list.
///
/// Held by shared pointer (the list, the cell renderer); the list it reports
/// to owns it and outlives it. The pop-up is made on first opening, as a
/// child of the list's top-level window, and goes with that window. GUI
/// thread only.
class CMColourListEntry : public ColourChooserPanelListener, public EnableSharedFromThis<CMColourListEntry>
{
public:
    /// `name` is shown as it is (already translated); `colourEntryId` is the
    /// row number.
    CMColourListEntry(CMColourListEntryListener* list, const wxString& name, const CMColourPreset& colour,
                      int colourEntryId);
    ~CMColourListEntry() override;

    /// The chooser's colour becomes the mean; the list is told.
    void colourChooserChanged(ColourChooserPanel* chooser, bool final) override;
    /// Takes the side's mean and covariance from the mapping's raw record
    /// (ignoring brightness off); nothing without a mapping.
    virtual void setFromColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target);
    /// Stores the distribution; an open chooser is given the mean.
    virtual void setColourDistribution(const Eigen::Vector3f& mean, const CMColourPreset::Covariance& covariance,
                                       bool ignoreBrightness);
    /// Stores the mean without a covariance; an open chooser is given it.
    virtual void setColour(const Eigen::Vector3f& mean, bool ignoreBrightness);
    /// Draws the name and the swatch in the cell; true.
    virtual bool render(const wxRect& cell, wxDC* dc, int state);
    /// Applies the colour to the side (see `CMColourPreset::apply`).
    virtual void apply(const std::shared_ptr<ColourMapping>& mapping, bool target, bool makeUndo);
    /// Opens the pop-up under the row, or hides it when it is shown; null for
    /// an entry that is not editable. Throws `Exception` `ET_UNKNOWN` "Unable
    /// to create a window" when the toolkit cannot make it.
    virtual wxWindow* openEditor(wxWindow* list, const wxRect& itemRect);
    virtual void hideEditor();
    /// The swatch (or the icon of an editable entry) in the rectangle.
    virtual bool drawSwatch(const wxRect& rect, wxDC* dc, int state);

    const wxString& getName() const { return name; }
    const CMColourPreset& getColour() const { return colour; }
    int getColourEntryId() const { return colourEntryId; }
    bool isEditable() const { return colour.editable; }
    /// The pop-up, null until first opened.
    virtual CMPopupFrame* getEditorWindow() const;
    CMCustomColourFrame* getCustomColourFrame() const { return customFrame.get(); }

protected:
    /// The chooser of an open pop-up gets the mean.
    void updateChooser();
    /// The icon `fileName` at `size`, loaded on first use; null when missing.
    const wxBitmap* getIcon(int size, const char* fileName);

    CMColourListEntryListener* list;
    wxString name;
    CMColourPreset colour;
    int colourEntryId;
    std::shared_ptr<wxBitmap> icon;

private:
    /// A child of the top-level window; destroyed with the entry when it is
    /// still there, since its chooser reports to the entry.
    wxWeakRef<CMCustomColourFrame> customFrame;
};

} // namespace GUI
