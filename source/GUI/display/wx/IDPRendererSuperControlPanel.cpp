/*
 * Holds a list of renderers, each paired with its control panel, and shows the panel of the
 * selected one. Selecting an entry swaps the visible panel, resizes the window to fit and then
 * tells the listeners. A connected display panel is linked both ways: it hears selections made
 * here, and its own renderer changes come back through rendererChanged. That circle ends because
 * selecting the current entry again does nothing.
 */
#include "GUI/display/wx/IDPRendererSuperControlPanel.h"

#include "GUI/display/wx/IDPRendererControlPanel.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ImageDisplayPanelRenderer.h"

#include <wx/aui/framemanager.h>
#include <wx/sizer.h>

namespace GUI
{

IDPRendererSuperControlPanel::IDPRendererSuperControlPanel(wxWindow* parent, wxWindowID id, const wxString& name)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_SUNKEN, name)
{
    sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    placeholder =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    sizer->Add(placeholder, 0, 0, 0);
    Centre();
}

IDPRendererSuperControlPanel::~IDPRendererSuperControlPanel()
{
    // The control panels follow their renderers: close them while the
    // renderers are still held, so neither side outlives the other unlinked.
    DestroyChildren();
    entries.clear();
}

void IDPRendererSuperControlPanel::addRenderer(std::shared_ptr<ImageDisplayPanelRenderer> renderer)
{
    insertRenderer(static_cast<int>(entries.size()), std::move(renderer));
}

void IDPRendererSuperControlPanel::insertRenderer(int index, std::shared_ptr<ImageDisplayPanelRenderer> renderer)
{
    if (!renderer)
        return;
    if (index < 0)
        index = 0;
    // A renderer may have no control panel; its entry then holds null and can still be selected. A
    // new panel starts hidden until its renderer is selected.
    IDPRendererControlPanel* controlPanel = renderer->createControlPanel(this);
    if (controlPanel) {
        controlPanel->Hide();
        sizer->Add(controlPanel, 1, wxEXPAND, 0);
    }
    if (index < static_cast<int>(entries.size())) {
        // Inserting at or before the selected entry moves that entry up by one, so current must
        // follow it: with entry 1 selected, an insertion at 0 makes it 2. The selected renderer
        // stays the same, so no listener is told.
        entries.insert(entries.begin() + index, {std::move(renderer), controlPanel});
        if (current >= index)
            ++current;
    } else {
        // An index at or past the end appends. The first renderer added is selected at once, which
        // also notifies the listeners.
        entries.emplace_back(std::move(renderer), controlPanel);
        if (entries.size() == 1)
            selectRenderer(0);
    }
}

bool IDPRendererSuperControlPanel::selectRenderer(int index)
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return false;
    if (index == current)
        return true;
    // The old panel is hidden before the layout is measured, since a sizer leaves hidden items out
    // of its fitting size.
    if (current >= 0 && entries[current].second)
        sizer->Hide(entries[current].second);
    current = index;
    if (entries[current].second)
        sizer->Show(entries[current].second);

    sizer->Layout();
    const wxSize size = sizer->ComputeFittingWindowSize(this);
    SetMinSize(size);
    if (pane) {
        pane->MinSize(size);
        pane->BestSize(size);
    }

    // The local shared pointer keeps the renderer alive during the notification, even if a
    // listener changes the entries. current is already updated, so a listener that selects this
    // renderer again returns early.
    const std::shared_ptr<ImageDisplayPanelRenderer> selected = entries[current].first;
    notifyListeners([&selected](IDPRSCPUpdateListener& l) { l.rendererSelected(selected); });
    return true;
}

bool IDPRendererSuperControlPanel::selectRenderer(const std::shared_ptr<ImageDisplayPanelRenderer>& renderer)
{
    if (!renderer)
        return false;
    if (current >= 0 && entries[current].first == renderer)
        return true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first == renderer)
            return selectRenderer(static_cast<int>(i));
    }
    // A renderer that is not in the list leaves the selection as it was.
    return false;
}

void IDPRendererSuperControlPanel::connectToDisplayPanel(ImageDisplayPanel* displayPanel)
{
    if (!displayPanel)
        return;
    addListener(displayPanel);
    displayPanel->addUpdateListener(this, IDPU_RENDERER);
}

void IDPRendererSuperControlPanel::rendererChanged(ImageDisplayPanel* /*panel*/,
                                                   std::shared_ptr<ImageDisplayPanelRenderer> renderer)
{
    selectRenderer(renderer);
}

IDPRendererControlPanel* IDPRendererSuperControlPanel::getControlPanel(int index) const
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[index].second;
}

} // namespace GUI
