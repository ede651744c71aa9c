#pragma once

#include "GUI/colourmapping/ColourMappingListener.h"
#include "GUI/wizard/wx/CCWTargetColourEditor.h"

#include <wx/panel.h>

#include <memory>

class CCWPage1;
class CCWPage2;

namespace GUI
{
class ColourMapping;

/// Shows the colour-correction page's first step while its mapping has no
/// reference area and the second once it has one, following the mapping.
/// Its minimum size covers both steps, so the page keeps its size when the
/// step changes. GUI thread only.
class CCWSubPageContainer : public wxPanel, public ColourMappingListener
{
public:
    CCWSubPageContainer(wxWindow* parent, const CCWTargetColourEditorFactory& editors);
    ~CCWSubPageContainer() override;

    /// Leaves the previous mapping, hands the new one (or none) to the
    /// target-side editor and, with a mapping, listens to it and shows the
    /// step it calls for.
    void setColourMapping(const std::shared_ptr<ColourMapping>& mapping);
    const std::shared_ptr<ColourMapping>& getColourMapping() const { return mapping; }

    CCWPage1* getPage1() const { return page1; }
    CCWPage2* getPage2() const { return page2; }

    /// The larger width and height of the two steps' effective minimum
    /// sizes (also what the toolkit's effective minimum size starts from).
    wxSize GetMinSize() const override;
    wxSize GetMinClientSize() const override;

    // ColourMappingListener
    void colourMappingChanged(ColourMapping* mapping, bool sourceChanged, bool targetChanged, int userValue) override;

private:
    void updateSubPage();

    CCWPage1* page1 = nullptr;
    CCWPage2* page2 = nullptr;
    std::shared_ptr<ColourMapping> mapping;
};

} // namespace GUI
