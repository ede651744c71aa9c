#pragma once

#include "GUI/display/wx/IDPRSCPUpdateListener.h"
#include "GUI/display/IDPUpdateListener.h"
#include "foundation/EventEmitter.h"

#include <wx/panel.h>

#include <memory>
#include <utility>
#include <vector>

class wxAuiPaneInfo;
class wxBoxSizer;

namespace GUI
{

class IDPRendererControlPanel;

/// The dockable panel that holds the control panels of every renderer offered
/// to the user and shows the one of the selected renderer. It keeps its
/// selection in step with a display panel: a selection here tells its
/// `IDPRSCPUpdateListener`s (the display panel), and a renderer set on the
/// display panel by other means is selected here (as `IDPUpdateListener` with
/// the renderer flag).
///
/// It holds its renderers by shared pointer; the control panels are its
/// child windows. The dock pane description is the owner's and must outlive
/// this panel or be detached (null) first. GUI thread only.
class IDPRendererSuperControlPanel : public wxPanel,
                                     public IDPUpdateListener,
                                     public EventEmitter<IDPRendererSuperControlPanel, IDPRSCPUpdateListener>
{
public:
    IDPRendererSuperControlPanel(wxWindow* parent, wxWindowID id, const wxString& name);
    ~IDPRendererSuperControlPanel() override;

    /// Appends the renderer with a new, hidden control panel; the first one
    /// added is selected at once.
    void addRenderer(std::shared_ptr<ImageDisplayPanelRenderer> renderer);
    /// False for an index outside the entries; true, doing nothing, for the
    /// current one. Otherwise shows that entry's control panel instead of the
    /// current one, fits the panel (and the pane, when attached) around it
    /// and tells every selection listener.
    bool selectRenderer(int index);
    /// False for an empty pointer or a renderer no entry holds; true for the
    /// current one; otherwise selects the first entry holding it.
    bool selectRenderer(const std::shared_ptr<ImageDisplayPanelRenderer>& renderer);
    /// Nothing for a null panel. Otherwise the display panel becomes a
    /// selection listener and this panel registers with it for renderer
    /// changes.
    void connectToDisplayPanel(ImageDisplayPanel* displayPanel);

    void rendererChanged(ImageDisplayPanel* panel, std::shared_ptr<ImageDisplayPanelRenderer> renderer) override;

    /// The dock pane whose minimum and best size follow the selected control
    /// panel; null detaches it.
    void setPaneInfo(wxAuiPaneInfo* pane) { this->pane = pane; }

    int getCurrentIndex() const { return current; }
    std::size_t getRendererCount() const { return entries.size(); }
    /// The control panel of entry `index`; null when it has none or the index
    /// is out of range.
    IDPRendererControlPanel* getControlPanel(int index) const;

private:
    void insertRenderer(int index, std::shared_ptr<ImageDisplayPanelRenderer> renderer);

    wxPanel* placeholder = nullptr;
    wxBoxSizer* sizer = nullptr;
    std::vector<std::pair<std::shared_ptr<ImageDisplayPanelRenderer>, IDPRendererControlPanel*>> entries;
    int current = -1;
    wxAuiPaneInfo* pane = nullptr;
};

} // namespace GUI
