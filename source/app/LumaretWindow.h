#pragma once

#include "GUI/common/FirstPaintGate.h"
#include "GUI/common/FrameSizeModel.h"
#include "GUI/help/HelpHost.h"
#include "GUI/publish/wx/PublishImageOnlineListener.h"
#include "GUI/updates/UpdateNewsAndOfferListener.h"
#include "GUI/project/ImageProjectListener.h"
#include "GUI/undo/UndoStackListener.h"
#include "app/FrameDockManager.h"
#include "app/GUILayoutFiles.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LumaretAboutWindow;
class LumaretImageWizard;
class LumaretPrompt;
class LumaretSplashWindow;
class LumaretStatusBar;
class VideoTutorialsWindow;
class wxDialog;
class wxAuiManagerEvent;
class wxAuiToolBar;
class wxAuiToolBarItem;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxKeyEvent;
class wxTimer;
class wxTimerEvent;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxPaintEvent;

namespace ProcessingEngine
{
class ColourAdjustController;
}

namespace GUI
{
class BasicColourAdjustPanel;
class ColourAdjustPane;
class ColourMappingPane;
class ColourMappingPanel;
class FrameSeam;
struct PaneContribution;
class FrameSubsystem;
class ImageWizardSubsystem;
class ViewControlPane;
class GEKeyboard;
class HelpCommands;
class IDPRendererSuperControlPanel;
class ImageDisplayPanel;
class ImagePreviewController;
class ImageProject;
class ImageToolBar;
class OnlineSettings;
class PublishCommands;
class PublishImageOnline;
class PublishPrompt;
class UpdateCheckCommand;
class ZoomToolBar;
} // namespace GUI

/// The program's main frame: it owns, for its whole life, the open image
/// (`ImageProject`), the OpenGL display panel, the File, Edit, Image and Zoom
/// toolbars, the menus, the status bar, the dock and its layouts, its
/// subsystems and, from the display panel's first paint on, the colour
/// processing objects (controller, operator network, preview controller).
/// The Image toolbar makes the crop and rotate tools and the scale, crop and
/// rotate dialog once (the dialog is a top-level child of this frame).
///
/// Commands have one id and one handler however they are reached (menu,
/// toolbar, accelerator); the Edit toolbar handles its own clicks (see
/// `EditToolBar`). Questions and file choosers go through the prompt given at
/// construction. Commands that fail by throwing leave their handler for the
/// application's main-loop handler.
///
/// Subsystems add their menu items, tools and panes through the frame's
/// seam (`GUI::FrameSeam`) instead of the frame knowing them, and follow the
/// open image through its hooks (`GUI::FrameSubsystem`): the view-control,
/// colour-adjust and colour-mapping panes, publishing (`GUI::PublishCommands`:
/// the File menu's share and publish submenus and their File toolbar tools),
/// help (`GUI::HelpCommands`: the Help menu and its windows), the update check
/// (`GUI::UpdateCheckCommand`) and the image wizard that meets every opened
/// image (`GUI::ImageWizardSubsystem`). The frame keeps the file road (open,
/// save, close), the window's life and the layouts; a publishing pick
/// (`publishImageRequested`) has publishing render the image while the
/// frame's floating windows keep out of the way. Publishing asks through the
/// publish prompt, with the online settings given at construction.
///
/// Window pointers are non-owning (the toolkit destroys the children). GUI
/// thread only.
class LumaretWindow : public wxFrame,
                      public GUI::ImageProjectListener,
                      public GUI::UndoStackListener,
                      public GUI::UpdateNewsAndOfferListener,
                      public GUI::PublishImageOnlineListener,
                      public GUI::HelpHost
{
public:
    /// Builds the whole frame, hidden. A null prompt means the toolkit's
    /// dialogs over this frame; null settings mean the toolkit's
    /// configuration store. `startNote` (what start-up has to tell about the
    /// settings file, e.g. `StartFiles::openSettings`'s note) is shown with
    /// what the default layout file's load has to tell, as one message.
    /// Throws `Exception` when the display panel offers no keyboard source.
    LumaretWindow(const wxString& title, const wxSize& size, std::shared_ptr<LumaretPrompt> prompt = nullptr,
                  std::shared_ptr<GUI::PublishPrompt> publishPrompt = nullptr,
                  std::shared_ptr<GUI::OnlineSettings> onlineSettings = nullptr,
                  const wxString& startNote = wxString());
    ~LumaretWindow() override;

    /// Opens an image through the project without waiting for the file: asks
    /// about unsaved changes and shows the open dialog when `path` is empty,
    /// names no file and `trustPath` is false, or `alwaysAsk` (false when the
    /// user cancelled, everything as before: an open under way goes on),
    /// then steps the project's open while the window goes on working. The
    /// scale, crop and rotate dialog is hidden meanwhile and comes back only
    /// when the user cancelled. The status bar tells of the open; Esc or
    /// File > Close cancels it at any stage. Once the picture is read it is
    /// shown, fitted by the zoom toolbar, and its whole preview is made in
    /// pieces; then the open has ended: the crop and rotate tools are off,
    /// the image controls on, and its wizard starts in the turns that
    /// follow. A failure (of the file or of making the picture ready) is told
    /// through the prompt and the program goes on without an image; a cancel
    /// is not told.
    bool startOpenImage(const std::string& path, bool trustPath, bool alwaysAsk);
    /// Starts reading the photograph at `path` before the window is built,
    /// for the `openImageAfterFirstPaint` of the same path that follows.
    static void readAhead(const std::string& path);
    /// True from a started open until it has ended.
    bool isOpeningImage() const;
    /// Cancels the open under way, if any: no image is open afterwards.
    void cancelOpenImage();
    /// Opens `path` once the display panel has been painted for the first
    /// time (the OpenGL context is usable only then), or at once when it has
    /// been. A failure to load is shown and the program goes on without an
    /// image.
    void openImageAfterFirstPaint(const std::string& path);
    /// Runs `action` once the display has been painted for the first time,
    /// the graphics check has passed and the image named at start (if any)
    /// has been passed on; later when that happened already. Never when the
    /// check fails. Several actions run in the order given.
    void callAfterFirstPaint(std::function<void()> action);

    /// Builds the processing objects once; needs the display panel's context.
    void setUpProcessing();

    /// Fit to window for a picture larger than the display, 100 % otherwise;
    /// then centred.
    void fitZoomTo(unsigned width, unsigned height);
    void updateMenuState();
    void updateUndoRedoLabels();
    void enableImageControls();
    void disableImageControls();

    void saveGUILayout(const wxString& fileName) { layoutFiles.save(fileName); }
    /// Loads a layout file; the View menu's check marks then follow the
    /// panes it shows.
    void loadGUILayout(const wxString& fileName);
    GUILayoutFiles& getLayoutFiles() { return layoutFiles; }
    wxAuiManager& getDockManager() { return dockManager; }

    /// True once the processing objects exist.
    bool isProcessingReady() const { return previewController != nullptr; }

    const std::shared_ptr<GUI::ImageProject>& getProject() const { return project; }
    GUI::ImageDisplayPanel* getDisplayPanel() const { return displayPanel; }
    GUI::BasicColourAdjustPanel* getColourAdjustPanel() const;
    GUI::ColourMappingPanel* getColourMappingPanel() const;
    GUI::IDPRendererSuperControlPanel* getViewControlPanel() const;
    GUI::ImageToolBar* getImageToolBar() const { return imageToolBar; }
    GUI::ZoomToolBar* getZoomToolBar() const { return zoomToolBar; }
    wxAuiToolBar* getFileToolBar() const { return fileToolBar; }
    wxWindow* getEditToolBar() const;
    LumaretStatusBar* getLumaretStatusBar() const { return statusBar; }
    /// The image wizard of the open image, from its start after a successful
    /// open (it is built between events once the picture is shown) until it
    /// ends, another image is opened or the image is closed; null otherwise.
    LumaretImageWizard* getImageWizard() const;
    wxMenu* getViewMenu() const { return viewMenu; }
    wxMenu* getFileMenu() const { return fileMenu; }
    const std::shared_ptr<GUI::PublishImageOnline>& getShareOnline() const;
    const std::shared_ptr<GUI::PublishImageOnline>& getPublishOnline() const;
    wxMenuItem* getShareMenuItem() const;
    wxMenuItem* getPublishMenuItem() const;
    wxAuiToolBarItem* getShareTool() const;
    wxAuiToolBarItem* getPublishTool() const;

    /// Has publishing render the open image (asking first, through the
    /// publish prompt, whether to publish at 100 % when the project is
    /// scaled) and hand it to `handler` with the image's name and this frame.
    /// The wizard, when one is open, is hidden meanwhile.
    void publishImageRequested(std::shared_ptr<GUI::PublishImageOnline> list,
                               std::shared_ptr<GUI::PublishImageOnlineHandler> handler) override;

    // ImageProjectListener
    void imageFirstLook(GUI::ImageProject* project, std::shared_ptr<ProcessingEngine::Image> picture,
                        unsigned fullWidth, unsigned fullHeight) override;
    void imageOpened(GUI::ImageProject* project) override;
    void imageBuffersReady(GUI::ImageProject* project) override;
    void imageClosed(GUI::ImageProject* project) override;
    void cropRegionChanged(GUI::ImageProject* project, double x, double y, double width, double height,
                           bool final) override;
    void scaleChanged(GUI::ImageProject* project, double scale, int preset, bool preventEnlargement,
                      bool final) override;
    void rotationChanged(GUI::ImageProject* project, double angle, double x, double y, double width, double height,
                         bool changed, bool final) override;

    /// True until the display has been painted once and the image named at
    /// start (if any) has been opened or failed to open.
    bool isStartOpenPending() const { return !firstPaintDone || !fileToOpenAfterPaint.empty() || startOpenRunning; }
    /// Makes and shows the welcome window once.
    void showSplashWindow();
    LumaretSplashWindow* getSplashWindow() const;
    LumaretAboutWindow* getAboutWindow() const;
    VideoTutorialsWindow* getVideoTutorialsWindow() const;
    wxDialog* getUpdateCheckDialog() const;
    wxMenu* getHelpMenu() const { return helpMenu; }
    /// The sample photograph beside the program's data.
    static std::string getSamplePhotoPath();

    // HelpHost (the welcome and tutorials windows' buttons)
    void showVideoTutorials() override;
    void openSampleImage() override;
    void openPhoto() override;

    /// The update check announces a freshly loaded newer version (asking
    /// whether to open the download page) unless its dialog shows it already.
    void checkerStatusChanged(GUI::UpdateNewsAndOfferChecker* checker, int flags, const std::string& title,
                              const std::string& message, const std::string& link,
                              const std::string& trackingQuery) override;

    // UndoStackListener
    void actionAdded(GUI::UndoStack* stack) override;
    void actionUndone(GUI::UndoStack* stack) override;
    void actionRedone(GUI::UndoStack* stack) override;
    void lastActionDiscarded(GUI::UndoStack* stack) override;
    void subStackPushed(GUI::UndoStack* stack) override;
    void subStackPopped(GUI::UndoStack* stack) override;

private:
    class DisplayGLContext;
    class DisplayRepaint;

    void buildGUI();
    void buildMenus();
    void buildFileToolBar();
    /// Makes the subsystems and lets each add to the seam.
    void makeSubsystems();
    /// Registers a subsystem: it adds to the seam and hears the frame's
    /// hooks, in the order of registration.
    template <class Subsystem>
    Subsystem* add(std::unique_ptr<Subsystem> subsystem)
    {
        Subsystem* added = subsystem.get();
        subsystems.push_back(std::move(subsystem));
        return added;
    }
    /// Tells each subsystem, in order.
    void forEachSubsystem(const std::function<void(GUI::FrameSubsystem&)>& tell) const;
    void addPanes();
    /// Notes the order of the toolbars as the dock manager shows them now;
    /// hidden toolbars keep their places in the order unless `all`, which
    /// takes every toolbar's place from the layout (after a layout is loaded).
    void noteToolbarOrder(bool all);
    /// Gives the toolbars their places in the noted order, so that each row
    /// shows its toolbars side by side with no room left for hidden ones.
    void closeUpToolbarRows();
    /// Lays the toolbars of the shared top row out in as many rows as the
    /// window's width needs, each row as many of them, in their order, as fit
    /// side by side, and back into one row when it is wide enough again, so
    /// that no toolbar loses tools off the window's edge.
    void fitToolbarRow();
    /// While the side column has the width the built-in layout gives it (a
    /// share of the frame, as much as its panes ask for), gives it that width
    /// again for the frame's new size: the column of an 800-pixel window is
    /// no column for a maximised one. A width a person set by dragging the
    /// column's edge, or one a layout file brought, stays.
    void fitSideDock();
    /// While the side column's panes have the heights the built-in layout
    /// gives them, shares the column's height anew: each pane as much as it
    /// shows from the top (the Colour Adjust panel all six rows where they
    /// fit), the last the rest. Heights a person set by dragging the edge
    /// between two panes, or a layout file's, stay. True when it laid the
    /// panes out anew.
    bool fitSidePanes();
    /// Whether the layout now shown is the built-in one (whose side column
    /// follows the frame); then fits the column and its panes.
    void followBuiltInSideDock(bool builtIn);
    /// Notes the frame's size while it is neither maximised nor minimised;
    /// when a restore from maximised leaves it too small to hold its panes
    /// (some window managers give back the size the toolkit had for a moment
    /// before the first show), gives it the last such size back.
    void keepNormalSize();
    /// The same once the frame has stopped being maximised, for the restore
    /// whose size came while the frame still read as maximised.
    void keepNormalSizeUnmaximised();
    GUI::FrameSizeModel::Size leastNormalSize() const;
    /// Gives the frame its normal size once the events waiting now are
    /// handled, unless it is maximised by then.
    void giveBackNormalSize();
#ifdef __WXGTK__
    static int onWindowStateChanged(GtkWidget* widget, struct _GdkEventWindowState* event, void* self);
#endif
    /// Puts the status bar at the bottom of the frame's new size before the
    /// panes are laid out for it.
    void placeStatusBar();
    /// After a layout was loaded (which shows and hides panes behind the
    /// menu's back): closes up the toolbar rows and checks each View item
    /// whose pane is shown, clearing the others.
    void followLoadedLayout();
    /// Lets the subsystems record their edits in progress, then closes any
    /// open undo sub-stack, before the image goes.
    void finishEdits();
    /// After `finishEdits` for an operation that kept the image.
    void resumeEdits();
    void reportStartFailure(const std::string& message);
    /// After the project's open has ended with its picture open: tools,
    /// controls, menus, and the subsystems told (the wizard is built
    /// afterwards).
    void imageOpenEnded();
    /// Carries the open under way on one step (timer and first step).
    void pollOpen();
    /// A step of the open comes once the events waiting now are handled.
    void queueOpenStep();
    void showOpenProgress();
    void endOpenProgress();
    void showOpenError(std::exception_ptr error);
    void onOpenTimer(wxTimerEvent& event);
    void onCharHook(wxKeyEvent& event);

    void closeSplashWindow();

    void onFirstCanvasPaint(wxPaintEvent& event);
    void onClose(wxCloseEvent& event);
    void onIdle(wxIdleEvent& event);
    void onPaneClose(wxAuiManagerEvent& event);
    void onOpen(wxCommandEvent& event);
    void onSave(wxCommandEvent& event);
    void onSaveAs(wxCommandEvent& event);
    void onCloseImage(wxCommandEvent& event);
    void onExit(wxCommandEvent& event);
    void onUndo(wxCommandEvent& event);
    void onRedo(wxCommandEvent& event);
    void onTogglePane(wxCommandEvent& event);
    void onLoadGUILayout(wxCommandEvent& event);
    void onSaveGUILayout(wxCommandEvent& event);
    void onSaveGUILayoutAs(wxCommandEvent& event);
    void onReloadGUILayout(wxCommandEvent& event);
    void onResetGUILayout(wxCommandEvent& event);

    FrameDockManager dockManager;
    GUILayoutFiles layoutFiles;
    /// Shown with the default layout's report while the frame is built.
    wxString startNote;
    std::shared_ptr<LumaretPrompt> prompt;
    std::shared_ptr<GUI::PublishPrompt> publishPrompt;
    std::shared_ptr<GUI::OnlineSettings> onlineSettings;
    std::shared_ptr<DisplayGLContext> glContext;
    std::unique_ptr<DisplayRepaint> displayRepaint;

    GUI::ImageDisplayPanel* displayPanel = nullptr;
    GUI::ZoomToolBar* zoomToolBar = nullptr;
    wxMenu* fileMenu = nullptr;
    wxMenu* editMenu = nullptr;
    wxMenu* viewMenu = nullptr;
    wxMenu* helpMenu = nullptr;
    wxAuiToolBar* fileToolBar = nullptr;
    wxWindow* editToolBar = nullptr;
    wxMenuItem* undoMenuItem = nullptr;
    wxMenuItem* redoMenuItem = nullptr;
    GUI::ImageToolBar* imageToolBar = nullptr;
    LumaretStatusBar* statusBar = nullptr;
    /// View item id -> the pane window it shows and hides.
    std::map<int, wxWindow*> paneWindows;
    /// The toolbars in the order of their places in their rows.
    std::vector<wxWindow*> toolbarOrder;
    /// The normal size, the side column's width and the toolbar rows.
    GUI::FrameSizeModel sizes{{800, 600}};

    std::shared_ptr<GUI::ImageProject> project;
    /// What the subsystems add to the menus, toolbars and dock.
    std::unique_ptr<GUI::FrameSeam> seam;
    /// The subsystems in the order they add to the seam and hear the hooks.
    std::vector<std::unique_ptr<GUI::FrameSubsystem>> subsystems;
    // Those the frame's accessors reach (owned above).
    GUI::ViewControlPane* viewControl = nullptr;
    GUI::ColourAdjustPane* colourAdjust = nullptr;
    GUI::ColourMappingPane* colourMappings = nullptr;
    GUI::PublishCommands* publishing = nullptr;
    GUI::HelpCommands* help = nullptr;
    GUI::UpdateCheckCommand* updateCheck = nullptr;
    GUI::ImageWizardSubsystem* wizard = nullptr;
    /// The side panes the seam described, with the windows made for them.
    std::vector<std::pair<const GUI::PaneContribution*, wxWindow*>> sidePanes;
    std::shared_ptr<ProcessingEngine::ColourAdjustController> colourAdjustController;
    std::shared_ptr<GUI::ImagePreviewController> previewController;
    std::shared_ptr<GUI::GEKeyboard> keyboardHandler;

    bool firstPaintDone = false;
    /// The open image was saved under a file name since it was opened, so
    /// Save can write there without asking.
    bool savedInSession = false;
    std::string fileToOpenAfterPaint;
    /// What waits for the first paint (the update check).
    GUI::FirstPaintGate afterFirstPaint;
    /// The image named at start is being read.
    bool startOpenRunning = false;
    /// A step of the open under way is queued to come after the waiting
    /// events.
    bool openPollQueued = false;
    /// Moves an open under way on; runs only while one is.
    std::unique_ptr<wxTimer> openTimer;
};
