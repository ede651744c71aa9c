/*
 * Switches between two stacked step panels according to whether the current mapping has a source
 * image. `setColourMapping` moves the listener registration and passes the mapping to the editor,
 * and later source changes arrive through `colourMappingChanged`; both end in `updateSubPage`.
 */
#include "GUI/wizard/wx/CCWSubPageContainer.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/wizard/wx/CCWPage1.h"
#include "GUI/wizard/wx/CCWPage2.h"

#include <wx/sizer.h>

#include <algorithm>

namespace GUI
{

namespace
{

wxSize larger(const wxSize& a, const wxSize& b)
{
    return wxSize(std::max(a.GetWidth(), b.GetWidth()), std::max(a.GetHeight(), b.GetHeight()));
}

} // namespace

CCWSubPageContainer::CCWSubPageContainer(wxWindow* parent, const CCWTargetColourEditorFactory& editors)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    page1 = new CCWPage1(this);
    page2 = new CCWPage2(this, editors);
    // With no mapping set yet, the first step is the one to show.
    page2->Hide();
    sizer->Add(page1, 0, wxEXPAND);
    sizer->Add(page2, 0, wxEXPAND);
    SetSizer(sizer);
}

CCWSubPageContainer::~CCWSubPageContainer()
{
    // The mapping is shared and may outlive this panel, so it must not keep a pointer to it.
    if (mapping)
        mapping->removeListener(this);
}

void CCWSubPageContainer::setColourMapping(const std::shared_ptr<ColourMapping>& theMapping)
{
    if (mapping)
        mapping->removeListener(this);
    mapping = theMapping;
    // Null is passed on too, so the editor lets go of the old mapping. The visible step then stays
    // as it was.
    if (page2->getEditor())
        page2->getEditor()->setColourMapping(mapping);
    if (mapping) {
        mapping->addListener(this, 0);
        updateSubPage();
    }
}

void CCWSubPageContainer::colourMappingChanged(ColourMapping*, bool sourceChanged, bool, int)
{
    if (sourceChanged)
        updateSubPage();
}

void CCWSubPageContainer::updateSubPage()
{
    if (!mapping)
        return;
    const bool hasSource = mapping->getSourceImage() != nullptr;
    page1->Show(!hasSource);
    page2->Show(hasSource);
    // Showing or hiding a child does not rearrange the sizer by itself.
    Layout();
}

wxSize CCWSubPageContainer::GetMinSize() const
{
    // The hidden step counts as well: 300 x 400 and 320 x 350 give 320 x 400.
    return larger(page1->GetEffectiveMinSize(), page2->GetEffectiveMinSize());
}

wxSize CCWSubPageContainer::GetMinClientSize() const
{
    return GetMinSize();
}

} // namespace GUI
