#pragma once

#include "GUI/common/ContributionList.h"

#include <wx/defs.h>

#include <functional>
#include <memory>
#include <string>

class wxAuiManager;
class wxAuiToolBar;
class wxCommandEvent;
class wxEvtHandler;
class wxFrame;
class wxMenu;
class wxMenuItem;
class wxWindow;

namespace ProcessingEngine
{
class ColourAdjustController;
}

namespace GUI
{

class ImageDisplayPanel;
class ImageProject;
class PreviewGLContext;
class RecalcEventListener;

/// One entry a subsystem adds to a menu of the main frame: a command (its
/// id, untranslated label and help, and the handler bound on the frame, so a
/// tool or key with the same id reaches it too), a separator, or a submenu
/// made when the menu is built.
struct MenuContribution
{
    enum class Kind
    {
        Command,
        Separator,
        Submenu
    };
    Kind kind = Kind::Command;
    /// wxID_ANY: a new id.
    int id = wxID_ANY;
    const char* label = "";
    const char* help = "";
    std::function<void(wxCommandEvent&)> command;
    /// Submenu only; a null menu leaves the entry out.
    std::function<wxMenu*()> makeSubmenu;
    /// Told the item once it is in the menu.
    std::function<void(wxMenuItem*)> made;
};

/// What a subsystem adds to one of the frame's toolbars: it adds its tools
/// itself (pictures and ids are its own).
struct ToolContribution
{
    std::function<void(wxAuiToolBar*)> add;
};

/// A side pane added to the main frame's dock: its stored name (saved
/// layouts find panes by it, so it never changes), its caption, the View
/// menu's check item that shows and hides it (untranslated label and help),
/// its share of the side column in the first layout, and the factory that
/// makes its window on the frame with the View item's id.
struct PaneContribution
{
    std::string name;
    const char* caption = "";
    const char* viewLabel = "";
    const char* viewHelp = "";
    int proportion = 0;
    std::function<wxWindow*(wxWindow* frame, int id)> make;
};

/// The main frame's registration seam: subsystems (`FrameSubsystem`) add
/// their menu items, tools and panes here by place and rank
/// (`ContributionList`), and the frame builds its menus and toolbars from it,
/// putting its own items around the ranks it leaves to others. The frame owns
/// the seam; GUI thread only.
class FrameSeam
{
public:
    void addMenuItem(const std::string& menu, int rank, MenuContribution item);
    void addMenuSeparator(const std::string& menu, int rank);
    void addTool(const std::string& toolbar, int rank, ToolContribution tool);
    void addPane(int rank, PaneContribution pane);

    /// Appends the contributions to `name` to `menu` in order, binding each
    /// command on `frame`.
    void buildMenu(const std::string& name, wxMenu* menu, wxEvtHandler* frame) const;
    /// Lets each contribution to `toolbar` add its tools to `bar`, in order.
    void buildTools(const std::string& toolbar, wxAuiToolBar* bar) const;
    /// The panes in their order.
    std::vector<const PaneContribution*> getPanes() const { return panes.at(""); }

private:
    ContributionList<MenuContribution> menus;
    ContributionList<ToolContribution> tools;
    ContributionList<PaneContribution> panes;
};

/// What the main frame hands its subsystems once its windows are built and
/// docked: the frame, its dock, the open image's project, the display and
/// the display's OpenGL context as the project uses it. All belong to the
/// frame and outlive its subsystems; the project is the frame's alone (it
/// closes it before its subsystems hear `frameClosing`).
struct FrameParts
{
    wxFrame* frame = nullptr;
    wxAuiManager* dock = nullptr;
    std::weak_ptr<ImageProject> project;
    ImageDisplayPanel* display = nullptr;
    PreviewGLContext* glContext = nullptr;
};

/// A part of the program that adds to the main frame through its seam and
/// follows the open image's road through the frame's hooks. Every hook but
/// `contribute` does nothing unless a subsystem needs it. The frame holds
/// its subsystems for its whole life, calls them in the order they were
/// registered (`frameClosing` in the reverse order), GUI thread only.
class FrameSubsystem
{
public:
    virtual ~FrameSubsystem() = default;
    virtual void contribute(FrameSeam& seam) = 0;
    /// The frame's windows are built and its panes docked.
    virtual void attach(const FrameParts&) {}
    /// The colour processing is being built (from the display's first
    /// paint): `controller` holds the colour edits, before the frame makes
    /// its filter from them.
    virtual void colourControllerMade(const std::shared_ptr<ProcessingEngine::ColourAdjustController>&) {}
    /// The preview controller exists and wants to hear of every change that
    /// needs the picture processed again.
    virtual void previewReady(RecalcEventListener*) {}
    /// An image was opened or closed (to enable what needs one).
    virtual void imageOpenChanged(bool) {}
    /// The open image's buffers are ready, before its controls are enabled.
    virtual void imageBuffersReady(ImageProject&) {}
    /// The image is closed, before its controls are disabled.
    virtual void imageClosed() {}
    /// Enables or disables what works on the open image.
    virtual void setImageControlsEnabled(bool) {}
    /// Before the image may go or be written: records the edits under way;
    /// the frame then closes every undo sub-stack.
    virtual void finishEdits() {}
    /// After `finishEdits` for an operation that kept the image (a save, a
    /// cancelled open or close).
    virtual void editsResumed() {}
    /// An image has been opened and shown.
    virtual void imageReady() {}
    /// One piece of the subsystem's own work, in the main loop's idle time:
    /// the frame asks once a turn, when no piece of an open is due, and
    /// before the next piece of the opened picture's whole output. True when
    /// it did a piece (the frame asks again next turn); a piece keeps within
    /// a frame or two.
    virtual bool idleStep() { return false; }
    /// The image is gone or being replaced: what works on it lets go now.
    virtual void releaseImage() {}
    /// Floating windows go out of the way of a dialog the frame shows (false)
    /// and come back (true).
    virtual void showFloatingWindows(bool) {}
    /// The frame is being destroyed, before its windows go.
    virtual void frameClosing() {}
};

} // namespace GUI
