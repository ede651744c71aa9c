#pragma once

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/wx/CMColourListEntry.h"
#include "GUI/colourmapping/wx/CMImageRegionEditorPanel.h"

#include <string>

namespace GUI
{

class CMImageRegionFrame;

/// The "Image region" row: the region of another image file that the mapping
/// side it was last loaded from holds, with that region's statistics, and a
/// region editor pop-up on the side. Applying it sets the side to that region
/// without a new measurement. Ownership as `CMColourListEntry`. GUI thread
/// only.
class CMColourListEntryIR : public CMColourListEntry, public CMImageRegionEditorPanelListener
{
public:
    CMColourListEntryIR(CMColourListEntryListener* list, const wxString& name, const CMColourPreset& colour,
                        int colourEntryId);
    ~CMColourListEntryIR() override;

    /// Also keeps the mapping and side, and the side's region (image,
    /// rectangle, file name); the pop-up follows them.
    void setFromColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target) override;
    /// With a region image: the side becomes that region with the kept
    /// statistics (final). Throws `Exception` `ET_NULL_POINTER` "Null pointer
    /// passed to GUI::CMColourListEntryIR::apply" for an empty mapping.
    void apply(const std::shared_ptr<ColourMapping>& mapping, bool target, bool makeUndo) override;
    wxWindow* openEditor(wxWindow* list, const wxRect& itemRect) override;
    void hideEditor() override;
    /// The icon only; false without one.
    bool drawSwatch(const wxRect& rect, wxDC* dc, int state) override;
    CMPopupFrame* getEditorWindow() const override;

    /// Loads the file into the pop-up's region editor; false when it cannot
    /// be read (the editor reports why). Throws `Exception` `ET_UNKNOWN`
    /// "GUI::CMColourListEntryIR::openImagefailed. The edit window must be
    /// opened first." before the pop-up exists.
    bool openImage(const std::string& fileName);

    CMImageRegionFrame* getRegionFrame() const { return regionFrame.get(); }
    const std::shared_ptr<ProcessingEngine::Image>& getRegionImage() const { return regionImage; }

private:
    std::shared_ptr<ColourMapping> mapping;
    bool target = false;
    std::shared_ptr<ProcessingEngine::Image> regionImage;
    ImageRect regionRect;
    ColourMapping::FileName fileName;
    wxWeakRef<CMImageRegionFrame> regionFrame; // child of the top-level window
};

} // namespace GUI
