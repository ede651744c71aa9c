#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/colouradjust/wx/ColourAdjustPane.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingPane.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/common/wx/IconLoader.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ViewControlPane.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/geometry/wx/ImageToolBar.h"
#include "GUI/geometry/wx/ScaleCropRotateDialog.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "GUI/publish/OnlineSettings.h"
#include "GUI/publish/wx/PublishCommands.h"
#include "GUI/publish/wx/PublishImageOnlineHandler.h"
#include "GUI/common/wx/WxConfigSettingsStore.h"
#include "GUI/publish/wx/WxPublishPrompt.h"
#include "GUI/project/IPCPreviewView.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageOpen.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/PreviewGLContext.h"
#include "GUI/undo/wx/EditToolBar.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/common/ErrorMessage.h"
#include "GUI/common/wx/FrameSeam.h"
#include "GUI/help/wx/HelpCommands.h"
#include "GUI/help/wx/LumaretSplashWindow.h"
#include "GUI/updates/wx/UpdateCheckCommand.h"
#include "GUI/wizard/wx/ImageWizardSubsystem.h"
#include "app/LumaretStatusBar.h"
#include "app/StartFiles.h"
#include "app/SlowTaskSchedulerStatusBar.h"
#include "app/WxLumaretPrompt.h"
#include "app/WizardTargetColourEditor.h"
#include "engine/colour/ColourAdjustController.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "engine/operators/SlowTaskScheduler.h"
#include "foundation/Exception.h"
#include "foundation/FileLoadException.h"
#include "foundation/GLException.h"
#include "foundation/TextureSupply.h"
#include "foundation/ImageFileReader.h"
#include "foundation/Image.h"
#include "foundation/MipMappedImage.h"

#include <wx/accel.h>
#include <wx/dialog.h>
#include <wx/aui/auibar.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

namespace
{
/// The longer side of a first look asked for before the display has its size.
constexpr unsigned kFirstLookBeforeLayout = 1024;
/// How often an open under way is looked at: well inside a frame.
constexpr int kOpenPollMilliseconds = 15;

wxString tr(const char* text)
{
    return wxGetTranslation(text);
}

} // namespace

/// The shared OpenGL context as the project and the preview controller need
/// it: the display panel's context made current on its canvas.
class LumaretWindow::DisplayGLContext : public GUI::PreviewGLContext
{
public:
    void setPanel(GUI::ImageDisplayPanel* panel) { this->panel = panel; }
    void makeCurrent() override
    {
        if (!panel || !panel->getGLContext() || !panel->getGLContext()->SetCurrent(*panel->getCanvas()))
            throw ProcessingEngine::GLException("OpenGL error", "Could not make the display's OpenGL context current",
                                                0);
    }

private:
    /// The frame's child; cleared by the frame before the panel goes.
    GUI::ImageDisplayPanel* panel = nullptr;
};

/// Repaints the display panel when the preview controller has processed
/// the image, and tells the controller what the panel shows.
class LumaretWindow::DisplayRepaint : public GUI::IPCPreviewUpdateListener, public GUI::IPCPreviewView
{
public:
    explicit DisplayRepaint(GUI::ImageDisplayPanel* panel) : panel(panel) {}
    void previewUpdated(int, int, int, int, int) override { panel->repaint(); }
    bool getViewedRegion(double* x, double* y, double* width, double* height, double* scale) override
    {
        return panel->getViewedImageRegion(x, y, width, height, scale);
    }

private:
    GUI::ImageDisplayPanel* panel;
};

LumaretWindow::LumaretWindow(const wxString& title, const wxSize& size, std::shared_ptr<LumaretPrompt> thePrompt,
                             std::shared_ptr<GUI::PublishPrompt> thePublishPrompt,
                             std::shared_ptr<GUI::OnlineSettings> theOnlineSettings, const wxString& theStartNote)
    : dockManager(nullptr, wxAUI_MGR_DEFAULT), layoutFiles(&dockManager), startNote(theStartNote),
      prompt(std::move(thePrompt)), publishPrompt(std::move(thePublishPrompt)),
      onlineSettings(std::move(theOnlineSettings)), glContext(std::make_shared<DisplayGLContext>())
{
    auto wxPublishPrompt = std::dynamic_pointer_cast<GUI::WxPublishPrompt>(publishPrompt);
    if (!publishPrompt) {
        wxPublishPrompt = std::make_shared<GUI::WxPublishPrompt>(nullptr);
        publishPrompt = wxPublishPrompt;
    }
    if (!onlineSettings)
        onlineSettings = std::make_shared<GUI::OnlineSettings>(std::make_shared<GUI::WxConfigSettingsStore>());
    auto wxPrompt = std::dynamic_pointer_cast<WxLumaretPrompt>(prompt);
    if (!prompt) {
        wxPrompt = std::make_shared<WxLumaretPrompt>(nullptr);
        prompt = wxPrompt;
    }
    project = GUI::ImageProject::create(prompt, glContext);
    project->addListener(this);

    if (!Create(nullptr, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE, "frame"))
        return;
    sizes = GUI::FrameSizeModel({GetSize().x, GetSize().y});
    if (wxPrompt)
        wxPrompt->setParent(this);
    if (wxPublishPrompt)
        wxPublishPrompt->setParent(this);
#ifdef __WXGTK__
    // Under a window manager the toolkit would hold the first show back
    // until it knows the frame's borders, realizing the frame at a width of
    // 2 pixels meanwhile, and GTK then lays the menu bar out in those 2
    // pixels (a critical warning at every start). The frame is maximized, so
    // the borders do not change its size.
    m_deferShow = false;
#endif
    Maximize(true);

    wxAcceleratorEntry accelerators[2];
    accelerators[0].Set(wxACCEL_CTRL, 'Z', wxID_UNDO);
    accelerators[1].Set(wxACCEL_CTRL, 'Y', wxID_REDO);
    SetAcceleratorTable(wxAcceleratorTable(2, accelerators));

    buildGUI();
    Centre(wxBOTH);
}

LumaretWindow::~LumaretWindow()
{
    // The project is this frame's alone, and it goes first, with the
    // display's context current: its pictures and the colour processing
    // it runs are that context's, and every subsystem is still there to
    // hear the image close.
    try {
        if (previewController)
            glContext->makeCurrent();
    } catch (const Exception&) {
    }
    // The supply calls this frame back: it ends first.
    if (textureSupplyStarted)
        ProcessingEngine::TextureSupply::stop();
    if (project) {
        finishEdits();
        project->close(true);
        project->setOperatorNetwork(nullptr);
        project->setPreviewController(nullptr);
        project->removeListener(this);
    }
    // The subsystems let go next (the wizard's pages use the panes' models,
    // which go with this frame's children), the last registered first.
    for (auto subsystem = subsystems.rbegin(); subsystem != subsystems.rend(); ++subsystem)
        (*subsystem)->frameClosing();
    dockManager.UnInit();
    if (displayPanel)
        displayPanel->getCanvas()->Unbind(wxEVT_PAINT, &LumaretWindow::onFirstCanvasPaint, this);
    try {
        if (previewController)
            glContext->makeCurrent();
    } catch (const Exception&) {
    }
    if (displayPanel) {
        displayPanel->setLayer(0, nullptr);
        displayPanel->setLayer(1, nullptr);
    }
    keyboardHandler.reset();
    previewController.reset();
    project.reset();
    colourAdjustController.reset();
    glContext->setPanel(nullptr);
}

wxWindow* LumaretWindow::getEditToolBar() const
{
    return editToolBar;
}

GUI::BasicColourAdjustPanel* LumaretWindow::getColourAdjustPanel() const
{
    return colourAdjust ? colourAdjust->getPanel() : nullptr;
}

GUI::ColourMappingPanel* LumaretWindow::getColourMappingPanel() const
{
    return colourMappings ? colourMappings->getPanel() : nullptr;
}

GUI::IDPRendererSuperControlPanel* LumaretWindow::getViewControlPanel() const
{
    return viewControl ? viewControl->getPanel() : nullptr;
}

LumaretImageWizard* LumaretWindow::getImageWizard() const
{
    return wizard ? wizard->getWizard() : nullptr;
}

void LumaretWindow::forEachSubsystem(const std::function<void(GUI::FrameSubsystem&)>& tell) const
{
    for (const auto& subsystem : subsystems)
        tell(*subsystem);
}

void LumaretWindow::buildGUI()
{
    try {
        displayPanel = new GUI::ImageDisplayPanel(this, nullptr, "GLCanvas");
        wxIconBundle icons;
        for (const char* size : {"16", "32", "48"}) {
            const wxBitmap picture = GUI::loadDataBitmap(wxString("icons/program/lumaret-") + size + ".png");
            if (picture.IsOk()) {
                wxIcon icon;
                icon.CopyFromBitmap(picture);
                icons.AddIcon(icon);
            }
        }
        if (!icons.IsEmpty())
            SetIcons(icons);
        dockManager.SetManagedWindow(this);

        makeSubsystems();

        Bind(wxEVT_CLOSE_WINDOW, &LumaretWindow::onClose, this);
        Bind(wxEVT_IDLE, &LumaretWindow::onIdle, this);
        Bind(wxEVT_CHAR_HOOK, &LumaretWindow::onCharHook, this);
        openTimer = std::make_unique<wxTimer>(this);
        Bind(wxEVT_TIMER, &LumaretWindow::onOpenTimer, this, openTimer->GetId());
        buildMenus();

        glContext->setPanel(displayPanel);
        displayRepaint = std::make_unique<DisplayRepaint>(displayPanel);
        displayPanel->getCanvas()->Bind(wxEVT_PAINT, &LumaretWindow::onFirstCanvasPaint, this);

        statusBar = new LumaretStatusBar(this);
        SetStatusBar(statusBar);

        buildFileToolBar();
        auto* edit = new GUI::EditToolBar(this, viewMenu->FindItem(tr("Edit Toolbar")));
        edit->setUndoShortcut("Ctrl+Z");
        edit->setRedoShortcut("Ctrl+Y");
        editToolBar = edit;
        imageToolBar =
            new GUI::ImageToolBar(this, displayPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, project);
        zoomToolBar = new GUI::ZoomToolBar(this, viewMenu->FindItem(tr("Zoom Toolbar")), false);

        // Each side pane's window takes its View item's id.
        for (const GUI::PaneContribution* pane : seam->getPanes())
            sidePanes.emplace_back(pane, pane->make(this, viewMenu->FindItem(tr(pane->viewLabel))));
        for (wxWindow* window : {static_cast<wxWindow*>(fileToolBar), editToolBar, static_cast<wxWindow*>(zoomToolBar)})
            paneWindows[window->GetId()] = window;
        for (const auto& [pane, window] : sidePanes)
            paneWindows[window->GetId()] = window;
        // The image toolbar keeps a generated id, so its View item is found
        // by label.
        paneWindows[viewMenu->FindItem(tr("Image Toolbar"))] = imageToolBar;
        addPanes();

        zoomToolBar->connectToDisplayPanel(displayPanel);
        GUI::FrameParts parts;
        parts.frame = this;
        parts.dock = &dockManager;
        parts.project = project;
        parts.display = displayPanel;
        parts.glContext = glContext.get();
        forEachSubsystem([&parts](GUI::FrameSubsystem& subsystem) { subsystem.attach(parts); });

        keyboardHandler =
            displayPanel->getGestureGUIEngine() ? displayPanel->getGestureGUIEngine()->getKeyboard() : nullptr;
        if (!keyboardHandler)
            throw Exception(ET_UNKNOWN, "Couldn't get the keyboard handler.");

        updateMenuState();
        layoutFiles.keepFactoryPerspective();
        // One message for everything start-up could not read.
        wxString message;
        bool layoutCorrupt = false;
        try {
            layoutFiles.loadDefault();
        } catch (...) {
            layoutCorrupt = true;
            message = tr("The default GUI layout file was corrupt.");
            const GUILayoutFiles::SetAside& setAside = layoutFiles.getSetAside();
            if (!setAside.file.empty())
                message += "\n\n" + StartFiles::setAsideNote(setAside.file, setAside.copy, setAside.reason, true);
        }
        if (!startNote.empty())
            message += (message.empty() ? "" : "\n\n") + startNote;
        // The corrupt layout's box alone has its caption as a sentence, with
        // the full stop; every other box of the program goes without.
        if (!message.empty())
            prompt->showError(message.utf8_string(),
                              layoutCorrupt ? "An exception occurred." : "An exception occurred");
        followLoadedLayout();
        followBuiltInSideDock(layoutFiles.getLastLoadedPerspective().empty() ||
                              layoutFiles.getLastLoadedPerspective() == layoutFiles.getFactoryPerspective());
        disableImageControls();
    } catch (...) {
        dockManager.UnInit();
        throw;
    }
}

void LumaretWindow::buildMenus()
{
    auto* menuBar = new wxMenuBar;

    fileMenu = new wxMenu;
    fileMenu->Append(wxID_OPEN, tr("&Open"), tr("Open an image file."));
    fileMenu->Append(wxID_SAVE, tr("&Save"), tr("Save the image."));
    fileMenu->Append(wxID_SAVEAS, tr("Save &As"), tr("Save the image to a different filename."));
    fileMenu->Append(wxID_CLOSE, tr("&Close"), tr("Close the current image."));
    // The subsystems' items (publishing) go between these two separators.
    fileMenu->AppendSeparator();
    seam->buildMenu("File", fileMenu, this);
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, tr("E&xit"), tr("Exit this program"));
    menuBar->Append(fileMenu, tr("&File"));

    editMenu = new wxMenu;
    undoMenuItem = editMenu->Append(wxID_UNDO, tr("Undo") + "\tCtrl+Z", tr("Undo"));
    redoMenuItem = editMenu->Append(wxID_REDO, tr("Redo") + "\tCtrl+Y", tr("Redo"));
    menuBar->Append(editMenu, tr("&Edit"));
    GUI::globalUndoStack.addListener(this);

    viewMenu = new wxMenu;
    const struct
    {
        const char* label;
        const char* help;
    } toggles[] = {
        {"File Toolbar", "Show/hide the file toolbar"},
        {"Edit Toolbar", "Show/hide the edit toolbar"},
        {"Image Toolbar", "Show/hide the image toolbar"},
        {"Zoom Toolbar", "Show/hide the zoom toolbar"},
    };
    const auto addToggle = [this](const char* label, const char* help) {
        wxMenuItem* item = viewMenu->AppendCheckItem(wxWindow::NewControlId(), tr(label), tr(help));
        item->Check(true);
        Bind(wxEVT_MENU, &LumaretWindow::onTogglePane, this, item->GetId());
    };
    for (const auto& toggle : toggles)
        addToggle(toggle.label, toggle.help);
    // The side panes' items, after the toolbars'.
    viewMenu->AppendSeparator();
    for (const GUI::PaneContribution* pane : seam->getPanes())
        addToggle(pane->viewLabel, pane->viewHelp);
    viewMenu->AppendSeparator();
    const struct
    {
        const char* label;
        const char* help;
        void (LumaretWindow::*handler)(wxCommandEvent&);
    } layouts[] = {
        {"Load GUI Layout", "Load the layout of the toolboxes and panels from disk.", &LumaretWindow::onLoadGUILayout},
        {"Save GUI Layout", "Saves the layout of the toolboxes and panels to disk (becomes the new default layout).",
         &LumaretWindow::onSaveGUILayout},
        {"Save GUI Layout As", "Saves the layout of the toolboxes and panels to a chosen file.",
         &LumaretWindow::onSaveGUILayoutAs},
        {"Reload GUI Layout", "Reloads the last loaded layout from disk.", &LumaretWindow::onReloadGUILayout},
        {"Reset GUI Layout", "Resets the layout of the toolboxes and panels to the original \"factory\" configuration.",
         &LumaretWindow::onResetGUILayout},
    };
    for (const auto& layout : layouts) {
        wxMenuItem* item = viewMenu->Append(wxWindow::NewControlId(), tr(layout.label), tr(layout.help));
        Bind(wxEVT_MENU, layout.handler, this, item->GetId());
    }
    menuBar->Append(viewMenu, tr("&View"));
    helpMenu = new wxMenu;
    seam->buildMenu("Help", helpMenu, this);
    menuBar->Append(helpMenu, tr("&Help"));
    SetMenuBar(menuBar);

    Bind(wxEVT_MENU, &LumaretWindow::onOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, &LumaretWindow::onSave, this, wxID_SAVE);
    Bind(wxEVT_MENU, &LumaretWindow::onSaveAs, this, wxID_SAVEAS);
    Bind(wxEVT_MENU, &LumaretWindow::onCloseImage, this, wxID_CLOSE);
    Bind(wxEVT_MENU, &LumaretWindow::onExit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &LumaretWindow::onUndo, this, wxID_UNDO);
    Bind(wxEVT_MENU, &LumaretWindow::onRedo, this, wxID_REDO);
}

void LumaretWindow::buildFileToolBar()
{
    fileToolBar = new wxAuiToolBar(this, viewMenu->FindItem(tr("File Toolbar")), wxDefaultPosition, wxDefaultSize,
                                   wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    const struct
    {
        int id;
        const char* file;
        const char* tooltip;
    } tools[] = {
        {wxID_OPEN, "icons/22x22/fileopen.png", "Open an image file."},
        {wxID_SAVE, "icons/22x22/filesave.png", "Save the image."},
        {wxID_SAVEAS, "icons/22x22/filesaveas.png", "Save the image to a different filename."},
        {wxID_CLOSE, "icons/22x22/fileclose.png", "Close the current image."},
    };
    const auto addTool = [this](int id, const char* file, const char* tooltip) {
        fileToolBar->AddTool(id, wxEmptyString, GUI::loadDataBitmap(file, wxSize(22, 22)), tr(tooltip));
    };
    for (const auto& tool : tools)
        addTool(tool.id, tool.file, tool.tooltip);
    // The subsystems' tools (publishing) go between these two separators.
    fileToolBar->AddSeparator();
    seam->buildTools("File", fileToolBar);
    fileToolBar->AddSeparator();
    // The tool travels as the Help menu's User Manual command.
    addTool(wxID_HELP_CONTENTS, "icons/22x22/help.png", "Show the user manual.");
    fileToolBar->Realize();
}

void LumaretWindow::makeSubsystems()
{
    seam = std::make_unique<GUI::FrameSeam>();
    viewControl = add(std::make_unique<GUI::ViewControlPane>());
    colourAdjust = add(std::make_unique<GUI::ColourAdjustPane>());
    colourMappings = add(std::make_unique<GUI::ColourMappingPane>());
    publishing = add(std::make_unique<GUI::PublishCommands>(this, this, publishPrompt, onlineSettings));
    help = add(std::make_unique<GUI::HelpCommands>(this, this));
    // The check puts the welcome window away; an announcement hides it
    // while it asks.
    updateCheck = add(std::make_unique<GUI::UpdateCheckCommand>(
        this, prompt,
        [this] {
            if (LumaretSplashWindow* splash = getSplashWindow())
                splash->Close(false);
        },
        [this](bool shown) {
            if (LumaretSplashWindow* splash = getSplashWindow())
                splash->Show(shown);
        }));
    // The wizard works on the colour panes' models.
    wizard = add(std::make_unique<GUI::ImageWizardSubsystem>(
        WizardTargetColourEditor::makeFactory(), [this](GUI::WizardContext& context) {
            context.colourAdjust = getColourAdjustPanel() ? &getColourAdjustPanel()->getModel() : nullptr;
            context.mappings = getColourMappingPanel() ? getColourMappingPanel()->getList() : nullptr;
            context.mappingPanel = getColourMappingPanel() ? getColourMappingPanel()->getModel() : nullptr;
        }));
    forEachSubsystem([this](GUI::FrameSubsystem& subsystem) { subsystem.contribute(*seam); });
}

const std::shared_ptr<GUI::PublishImageOnline>& LumaretWindow::getShareOnline() const
{
    return publishing->getShareOnline();
}

const std::shared_ptr<GUI::PublishImageOnline>& LumaretWindow::getPublishOnline() const
{
    return publishing->getPublishOnline();
}

wxMenuItem* LumaretWindow::getShareMenuItem() const
{
    return publishing ? publishing->getShareMenuItem() : nullptr;
}

wxMenuItem* LumaretWindow::getPublishMenuItem() const
{
    return publishing ? publishing->getPublishMenuItem() : nullptr;
}

wxAuiToolBarItem* LumaretWindow::getShareTool() const
{
    return publishing ? publishing->getShareTool() : nullptr;
}

wxAuiToolBarItem* LumaretWindow::getPublishTool() const
{
    return publishing ? publishing->getPublishTool() : nullptr;
}

// ---- Help (the commands and windows are the help subsystem's)

LumaretSplashWindow* LumaretWindow::getSplashWindow() const
{
    return help ? help->getSplashWindow() : nullptr;
}

LumaretAboutWindow* LumaretWindow::getAboutWindow() const
{
    return help ? help->getAboutWindow() : nullptr;
}

VideoTutorialsWindow* LumaretWindow::getVideoTutorialsWindow() const
{
    return help ? help->getVideoTutorialsWindow() : nullptr;
}

wxDialog* LumaretWindow::getUpdateCheckDialog() const
{
    return updateCheck ? updateCheck->getDialog() : nullptr;
}

std::string LumaretWindow::getSamplePhotoPath()
{
    return GUI::HelpCommands::getSamplePhotoPath();
}

void LumaretWindow::showSplashWindow()
{
    help->showSplashWindow();
}

void LumaretWindow::closeSplashWindow()
{
    if (help)
        help->closeSplashWindow();
}

void LumaretWindow::showVideoTutorials()
{
    help->showVideoTutorials();
}

void LumaretWindow::openSampleImage()
{
    startOpenImage(getSamplePhotoPath(), false, true);
}

void LumaretWindow::openPhoto()
{
    startOpenImage("", false, false);
}

void LumaretWindow::publishImageRequested(std::shared_ptr<GUI::PublishImageOnline>,
                                          std::shared_ptr<GUI::PublishImageOnlineHandler> handler)
{
    if (!handler || !project || !project->isImageOpen())
        return;
    // The wizard floats above everything: out of the publishing windows' way,
    // back however publishing ends.
    struct FloatingWindowsAside
    {
        LumaretWindow* window;
        ~FloatingWindowsAside()
        {
            window->forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.showFloatingWindows(true); });
        }
    } aside{this};
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.showFloatingWindows(false); });
    publishing->publishImage(handler);
}

void LumaretWindow::addPanes()
{
    dockManager.AddPane(displayPanel, wxAuiPaneInfo()
                                          .Name("MainIDP")
                                          .CentrePane()
                                          .CaptionVisible(false)
                                          .CloseButton(false)
                                          .DestroyOnClose(false)
                                          .Resizable(true)
                                          .Floatable(false)
                                          .MaximizeButton(true));
    dockManager.AddPane(fileToolBar, wxAuiPaneInfo()
                                         .Name("FileToolBar")
                                         .ToolbarPane()
                                         .Top()
                                         .Layer(10)
                                         .Row(0)
                                         .Position(0)
                                         .CloseButton(false)
                                         .DestroyOnClose(false)
                                         .Floatable(false));
    const struct
    {
        wxWindow* window;
        const char* name;
    } toolbars[] = {{editToolBar, "EditToolBar"}, {imageToolBar, "ImageToolBar"}, {zoomToolBar, "ZoomToolBar"}};
    for (const auto& toolbar : toolbars)
        dockManager.AddPane(toolbar.window, wxAuiPaneInfo()
                                                .Name(toolbar.name)
                                                .ToolbarPane()
                                                .Top()
                                                .Layer(10)
                                                .Row(0)
                                                .Position(0)
                                                .CloseButton(false)
                                                .DestroyOnClose(false));
    toolbarOrder = {fileToolBar, editToolBar, imageToolBar, zoomToolBar};
    const int minWidth = FromDIP(150);
    for (const auto& [side, window] : sidePanes)
        dockManager.AddPane(window, wxAuiPaneInfo()
                                        .BestSize(window->GetBestSize())
                                        .Name(side->name)
                                        .Caption(tr(side->caption))
                                        .Right()
                                        .Layer(0)
                                        .Row(0)
                                        .Position(0)
                                        .DestroyOnClose(false)
                                        .Resizable(true)
                                        .PinButton(true)
                                        .MinSize(wxSize(minWidth, -1)));

    // The first layout splits the side panels unevenly; the records then go
    // back to equal proportions, which is what the factory layout keeps.
    std::vector<int> previous;
    for (const auto& [side, window] : sidePanes) {
        wxAuiPaneInfo& pane = dockManager.GetPane(window);
        previous.push_back(pane.dock_proportion);
        pane.dock_proportion = side->proportion;
    }
    dockManager.Update();
    Bind(wxEVT_AUI_PANE_CLOSE, &LumaretWindow::onPaneClose, this);
    // A frame can be maximised and restored again before a size event has
    // seen it maximised (a quick window manager, a loaded machine): the
    // state change itself counts.
    Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent& event) {
        event.Skip();
        sizes.maximised();
    });
#ifdef __WXGTK__
    // The toolkit sends no event when the frame stops being maximised, and
    // the window system may have delivered the restore's size before that:
    // the frame then heard it while it still read as maximised.
    g_signal_connect_after(GetHandle(), "window-state-event", G_CALLBACK(onWindowStateChanged), this);
#endif
    // The dock manager hears the frame's size events first (it is pushed on
    // the frame) and lays the panes out at once, painting what moved: the
    // toolbar rows and the side column are fitted to the new size before
    // that, so that the first layout shown at a new size (the maximised
    // window at start) is already the one that stays. Fitted afterwards, the
    // layout of the old size (toolbars in two rows at the 800 pixels the
    // frame is made with) would stand on the screen at the new size while
    // the display paints, a grey band across the top of the canvas.
    dockManager.Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        placeStatusBar();
        fitToolbarRow();
        fitSideDock();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        keepNormalSize();
        // The panes' heights go by the column's height and width as laid
        // out for the new size (the Colour Adjust panel's rows take more
        // height when narrow).
        fitSidePanes();
    });
    fitToolbarRow();
    for (std::size_t i = 0; i < previous.size(); ++i)
        dockManager.GetPane(sidePanes[i].second).dock_proportion = previous[i];
}

void LumaretWindow::noteToolbarOrder(bool all)
{
    // The dock manager keeps a docked toolbar's place in its row as a pixel
    // offset, which it rewrites for the shown toolbars at every layout; a
    // hidden toolbar keeps an old one. Only shown toolbars (or, right after a
    // layout was loaded, all of them) tell the order.
    auto counts = [this, all](wxWindow* window) {
        const wxAuiPaneInfo& pane = dockManager.GetPane(window);
        return pane.IsOk() && pane.IsDocked() && (all || pane.IsShown());
    };
    std::vector<wxAuiPaneInfo*> placed;
    for (wxWindow* window : toolbarOrder)
        if (counts(window))
            placed.push_back(&dockManager.GetPane(window));
    std::stable_sort(placed.begin(), placed.end(), [](const wxAuiPaneInfo* a, const wxAuiPaneInfo* b) {
        return std::make_tuple(a->dock_direction, a->dock_layer, a->dock_row, a->dock_pos) <
               std::make_tuple(b->dock_direction, b->dock_layer, b->dock_row, b->dock_pos);
    });
    std::size_t next = 0;
    for (wxWindow*& window : toolbarOrder)
        if (counts(window))
            window = placed[next++]->window;
}

void LumaretWindow::closeUpToolbarRows()
{
    // Places given as ranks (0, 1, 2, ...) make the manager lay the shown
    // toolbars of a row side by side in that order.
    for (std::size_t rank = 0; rank < toolbarOrder.size(); ++rank)
        dockManager.GetPane(toolbarOrder[rank]).dock_pos = static_cast<int>(rank);
}

void LumaretWindow::fitToolbarRow()
{
    // The toolbars in their order, as the dock manager has them now.
    noteToolbarOrder(false);
    std::vector<GUI::FrameSizeModel::Toolbar> toolbars;
    for (wxWindow* toolbar : toolbarOrder) {
        const wxAuiPaneInfo& pane = dockManager.GetPane(toolbar);
        GUI::FrameSizeModel::Toolbar place;
        place.id = toolbar->GetId();
        place.inTopLayer = pane.IsOk() && pane.IsShown() && pane.IsDocked() && pane.dock_direction == wxAUI_DOCK_TOP &&
                           pane.dock_layer == 10;
        place.row = pane.dock_row;
        place.width = toolbar->GetBestSize().x;
        place.right = pane.rect.GetRight();
        toolbars.push_back(place);
    }
    if (!sizes.fitToolbarRows(toolbars, GetClientSize().x))
        return;
    for (std::size_t i = 0; i < toolbars.size(); ++i)
        if (toolbars[i].inTopLayer)
            dockManager.GetPane(toolbarOrder[i]).dock_row = toolbars[i].row;
    closeUpToolbarRows();
    dockManager.Update();
}

void LumaretWindow::followBuiltInSideDock(bool builtIn)
{
    sizes.followBuiltInSideDock(builtIn);
    fitSideDock();
    fitSidePanes();
}

void LumaretWindow::fitSideDock()
{
    const int width = sizes.fitSideDock(dockManager.getDockSize(wxAUI_DOCK_RIGHT, 0, 0),
                                        dockManager.getNewDockSize(wxAUI_DOCK_RIGHT, 0, 0));
    if (width == 0)
        return;
    dockManager.setDockSize(wxAUI_DOCK_RIGHT, 0, 0, width);
    dockManager.Update();
}

bool LumaretWindow::fitSidePanes()
{
    const std::vector<wxAuiPaneInfo*> panes = dockManager.getDockPanes(wxAUI_DOCK_RIGHT, 0, 0);
    std::vector<GUI::FrameSizeModel::SidePane> heights;
    int column = 0;
    for (wxAuiPaneInfo* pane : panes) {
        if (!pane->window || pane->rect.IsEmpty())
            return false;
        // The caption and borders the dock adds to the pane's window.
        const int frame = std::max(0, pane->rect.height - pane->window->GetSize().y);
        GUI::FrameSizeModel::SidePane height;
        height.id = pane->window->GetId();
        // At least a few lines of text: a button row and two rows of a list
        // or a slider's, also for a list that asks only for its header.
        height.least = frame + 6 * pane->window->GetCharHeight();
        height.wanted = std::max(height.least, pane->window->GetBestSize().y + frame);
        height.proportion = pane->dock_proportion;
        heights.push_back(height);
        column += pane->rect.height;
    }
    const std::vector<int> shares = sizes.fitSidePanes(column, heights);
    if (shares.empty())
        return false;
    for (std::size_t i = 0; i < panes.size(); ++i)
        panes[i]->dock_proportion = shares[i];
    dockManager.Update();
    return true;
}

void LumaretWindow::keepNormalSize()
{
    const wxSize size = GetSize();
    if (sizes.resized({size.x, size.y}, leastNormalSize(), IsMaximized(), IsIconized() || IsFullScreen()))
        giveBackNormalSize();
}

void LumaretWindow::keepNormalSizeUnmaximised()
{
    const wxSize size = GetSize();
    if (!IsMaximized() && sizes.unmaximised({size.x, size.y}, leastNormalSize()))
        giveBackNormalSize();
}

GUI::FrameSizeModel::Size LumaretWindow::leastNormalSize() const
{
    // Less than this holds neither the toolbars nor the side panes beside
    // a picture.
    const wxSize least = FromDIP(wxSize(400, 300));
    return {least.x, least.y};
}

void LumaretWindow::giveBackNormalSize()
{
    CallAfter([this] {
        if (!IsMaximized())
            SetSize(wxSize(sizes.getNormalSize().width, sizes.getNormalSize().height));
    });
}

#ifdef __WXGTK__
int LumaretWindow::onWindowStateChanged(GtkWidget*, GdkEventWindowState* event, void* self)
{
    if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) && !(event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED)) {
        // Once the toolkit's own handlers have taken the new state.
        auto* window = static_cast<LumaretWindow*>(self);
        window->CallAfter([window] { window->keepNormalSizeUnmaximised(); });
    }
    return FALSE;
}
#endif

void LumaretWindow::placeStatusBar()
{
#ifdef __WXGTK__
    // GTK moves the status bar to the bottom of a resized frame only after
    // the frame's size event, in its next layout, which comes late while the
    // GUI thread is busy (the start's open). Meanwhile the panes are laid out
    // for the new size, and GDK keeps the display's canvas clear of where the
    // status bar still is: a band of the old status bar stands across the
    // grown canvas. GTK's own layout later gives the status bar the same
    // place.
    if (!statusBar || !statusBar->IsShownOnScreen())
        return;
    const wxSize client = GetClientSize();
    const int menuBar = GetMenuBar() && GetMenuBar()->IsShownOnScreen() ? GetMenuBar()->GetSize().y : 0;
    const wxRect place(0, menuBar + client.y, client.x, statusBar->GetSize().y);
    if (statusBar->GetRect() == place)
        return;
    // The toolkit has no call for it.
    GtkAllocation allocation{place.x, place.y, place.width, place.height};
    gtk_widget_size_allocate(statusBar->GetHandle(), &allocation);
#endif
}

void LumaretWindow::followLoadedLayout()
{
    noteToolbarOrder(true);
    closeUpToolbarRows();
    dockManager.Update();
    for (const auto& [itemId, window] : paneWindows)
        if (wxMenuItem* item = viewMenu->FindItem(itemId))
            item->Check(dockManager.GetPane(window).IsShown());
}

void LumaretWindow::loadGUILayout(const wxString& fileName)
{
    // A failed load leaves the layout as it was; the marks are right then too.
    try {
        layoutFiles.load(fileName);
    } catch (...) {
        followLoadedLayout();
        throw;
    }
    followLoadedLayout();
    followBuiltInSideDock(false);
}

void LumaretWindow::onFirstCanvasPaint(wxPaintEvent& event)
{
    displayPanel->getCanvas()->Unbind(wxEVT_PAINT, &LumaretWindow::onFirstCanvasPaint, this);
    // The panel's own handler paints (and makes the context usable); the
    // processing objects are built right after it.
    event.Skip();
    CallAfter([this] {
        try {
            setUpProcessing();
        } catch (...) {
            afterFirstPaint.fail();
            reportStartFailure(GUI::ErrorMessage::of(std::current_exception(), [](const char* text) {
                                   return tr(text).utf8_string();
                               }).message);
            return;
        }
        firstPaintDone = true;
        if (!fileToOpenAfterPaint.empty()) {
            const std::string path = std::move(fileToOpenAfterPaint);
            fileToOpenAfterPaint.clear();
            openImageAfterFirstPaint(path);
        }
        afterFirstPaint.open();
    });
}

void LumaretWindow::callAfterFirstPaint(std::function<void()> action)
{
    // Once the gate is open an action comes after the events waiting now,
    // as it would have after the first paint.
    if (afterFirstPaint.isOpen())
        CallAfter(std::move(action));
    else
        afterFirstPaint.callAfter(std::move(action));
}

void LumaretWindow::reportStartFailure(const std::string& message)
{
    prompt->showCompatibilityFailure(message);
    Close(false);
}

void LumaretWindow::setUpProcessing()
{
    if (previewController)
        return;
    if (!colourAdjustController)
        colourAdjustController = std::make_shared<ProcessingEngine::ColourAdjustController>();
    forEachSubsystem(
        [this](GUI::FrameSubsystem& subsystem) { subsystem.colourControllerMade(colourAdjustController); });

    glContext->makeCurrent();
    auto filter = colourAdjustController->generatePixelProcessorGPU();
    if (!filter)
        throw Exception("An unknown error occurred", "Couldn't set up the colour transformation filters");
    auto network = std::make_shared<ProcessingEngine::ImageOperatorNetwork>(filter);

    auto controller = std::make_shared<GUI::ImagePreviewController>(displayRepaint.get(), glContext);
    // During a slider drag the controller processes what the panel shows;
    // a zoom or scroll meanwhile brings the new part up to date before it
    // is drawn.
    controller->setPreviewView(displayRepaint.get());
    // A change that ends an edit (a slider's release, a click on a spin
    // button, an undo) shows in view at once; the rest of the picture follows
    // a piece per idle turn (`onIdle`).
    controller->setFinalRunsInPieces(true);
    displayPanel->setDrawPreparation([weak = std::weak_ptr<GUI::ImagePreviewController>(controller)] {
        if (auto held = weak.lock())
            held->bringViewCurrent();
    });
    forEachSubsystem([&controller](GUI::FrameSubsystem& subsystem) { subsystem.previewReady(controller.get()); });
    previewController = controller;
    project->setPreviewController(previewController);
    project->setOperatorNetwork(network);
}

void LumaretWindow::readAhead(const std::string& path)
{
    GUI::ImageProject::readAhead(path, kFirstLookBeforeLayout);
}

void LumaretWindow::openImageAfterFirstPaint(const std::string& path)
{
    if (!firstPaintDone) {
        fileToOpenAfterPaint = path;
        // The first look is decoded while the window starts.
        project->prepareFirstLook(path, kFirstLookBeforeLayout);
        return;
    }
    try {
        startOpenRunning = startOpenImage(path, true, false) && isOpeningImage();
    } catch (...) {
        showOpenError(std::current_exception());
    }
}

void LumaretWindow::finishEdits()
{
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.finishEdits(); });
    while (GUI::globalUndoStack.popSubStack()) {
    }
}

void LumaretWindow::resumeEdits()
{
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.editsResumed(); });
}

bool LumaretWindow::startOpenImage(const std::string& path, bool trustPath, bool alwaysAsk)
{
    // The dialog edits the image being replaced; it comes back only when the
    // user keeps that image by cancelling.
    GUI::ScaleCropRotateDialog* dialog = imageToolBar->getDialog();
    const bool dialogWasShown = dialog && dialog->IsShown();
    if (dialogWasShown)
        dialog->Hide();
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.showFloatingWindows(false); });
    try {
        finishEdits();
        closeSplashWindow();
        // The open makes its picture the image with the processing objects
        // at hand; before the display's first paint they come with it, and
        // the picture's buffers then.
        if (firstPaintDone)
            setUpProcessing();
        // A first look about the display's size; before the display has
        // settled its size, about a screen's.
        const wxSize display = displayPanel->GetClientSize();
        const int longSide = std::max(display.x, display.y);
        project->setFirstLookSize(longSide > 0 ? static_cast<unsigned>(longSide) : kFirstLookBeforeLayout);
        bool started = false;
        try {
            started = project->startOpen(path.empty() ? nullptr : path.c_str(), trustPath, alwaysAsk);
        } catch (...) {
            // The old image may be gone already; what worked on it has
            // nothing left to do.
            forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.releaseImage(); });
            throw;
        }
        if (!started) {
            updateMenuState();
            if (dialogWasShown)
                dialog->Show();
            resumeEdits();
            forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.showFloatingWindows(true); });
            return false;
        }
        // The old image is closed: what worked on it (its wizard, its tools)
        // has nothing left to do, whatever becomes of the new one.
        forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.releaseImage(); });
        imageToolBar->deactivateCropTool();
        imageToolBar->deactivateRotateTool();
        // File > Close cancels the open meanwhile.
        updateMenuState();
        showOpenProgress();
        openTimer->Start(kOpenPollMilliseconds);
        // The first step comes as soon as the event loop is back, not a
        // timer period later.
        queueOpenStep();
        return true;
    } catch (const ProcessingEngine::GLException&) {
        // Closing the old picture (or making the processing objects) failed
        // in the graphics: told as a failed open, the program goes on.
        updateMenuState();
        showOpenError(GUI::ImageOpen::describeFailure(path, std::current_exception()));
        return false;
    }
}

bool LumaretWindow::isOpeningImage() const
{
    return project && project->getOpen().isRunning();
}

void LumaretWindow::cancelOpenImage()
{
    if (!isOpeningImage())
        return;
    project->getOpen().cancel();
    pollOpen();
}

void LumaretWindow::queueOpenStep()
{
    // Stepped in the main loop's idle time: between two steps the window
    // system's events (input, paints, timers) come first, which a chain of
    // queued calls would keep waiting until it ended.
    openPollQueued = true;
    wxWakeUpIdle();
}

void LumaretWindow::startTextureSupply()
{
    if (textureSupplyTried)
        return;
    try {
        glContext->makeCurrent();
    } catch (const ProcessingEngine::GLException&) {
        // The display is not shown yet: at the next step.
        return;
    }
    textureSupplyTried = true;
    if (ProcessingEngine::TextureSupply::running())
        return;
    // A step that left a piece for a texture being made comes again once
    // it is made; the supply calls from its own thread.
    textureSupplyStarted = ProcessingEngine::TextureSupply::start([this] {
        CallAfter([this] {
            if (isOpeningImage())
                queueOpenStep();
        });
    });
}

void LumaretWindow::pollOpen()
{
    startTextureSupply();
    GUI::ImageOpen& opening = project->getOpen();
    switch (opening.step()) {
    case GUI::ImageOpen::State::RUNNING:
        showOpenProgress();
        // While the reading threads have pieces ready the next step comes as
        // soon as the events waiting meanwhile (paints and input first) are
        // handled; otherwise at the timer's next look.
        if (opening.hasWorkNow())
            queueOpenStep();
        return;
    case GUI::ImageOpen::State::OPENED:
        endOpenProgress();
        imageOpenEnded();
        // What the subsystems make for the new picture (its wizard) is made
        // in the idle time that follows. A step of the open's timer asks for
        // none, and with the timer stopped no other event may come to bring
        // it: the wizard would wait for the next move of the mouse.
        wxWakeUpIdle();
        return;
    case GUI::ImageOpen::State::FAILED:
        endOpenProgress();
        updateMenuState();
        showOpenError(opening.takeError());
        return;
    case GUI::ImageOpen::State::CANCELLED:
        // The person who cancelled knows.
        opening.takeError();
        endOpenProgress();
        updateMenuState();
        return;
    case GUI::ImageOpen::State::IDLE:
        endOpenProgress();
        return;
    }
}

void LumaretWindow::onOpenTimer(wxTimerEvent&)
{
    if (isOpeningImage())
        pollOpen();
    else
        endOpenProgress();
}

void LumaretWindow::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && isOpeningImage()) {
        cancelOpenImage();
        return;
    }
    event.Skip();
}

void LumaretWindow::showOpenProgress()
{
    if (!statusBar)
        return;
    const GUI::ImageOpen& opening = project->getOpen();
    const wxString name = wxFileName(wxString::FromUTF8(opening.getPath())).GetFullName();
    const wxString text = wxString::Format(tr("Opening %s... (Esc cancels)"), name);
    // Set only when it changes: every setting lays the bar out again.
    if (statusBar->GetStatusText(0) != text)
        statusBar->SetStatusText(text, 0);
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    opening.getProgress(&done, &total);
    if (auto* panel = statusBar->getProgressPanel())
        panel->schedulerProgress(nullptr, done, total);
}

void LumaretWindow::endOpenProgress()
{
    startOpenRunning = false;
    if (openTimer)
        openTimer->Stop();
    if (!statusBar)
        return;
    statusBar->SetStatusText(wxString(), 0);
    if (auto* panel = statusBar->getProgressPanel())
        panel->schedulerProgress(nullptr, 0, 0);
}

void LumaretWindow::showOpenError(std::exception_ptr error)
{
    if (!error)
        return;
    const GUI::ErrorMessage told =
        GUI::ErrorMessage::of(error, [](const char* text) { return tr(text).utf8_string(); });
    prompt->showError(told.message, told.caption);
}

void LumaretWindow::imageOpenEnded()
{
    imageToolBar->deactivateCropTool();
    imageToolBar->deactivateRotateTool();
    // Without processing objects yet, the buffers come (with the controls)
    // once the display has set them up.
    if (project->getOutputImage())
        enableImageControls();
    updateMenuState();
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.imageReady(); });
}

void LumaretWindow::fitZoomTo(unsigned width, unsigned height)
{
    const int clientWidth = displayPanel->getClientWidth();
    const int clientHeight = displayPanel->getClientHeight();
    if (clientWidth > 0 && clientHeight > 0 &&
        (width > static_cast<unsigned>(clientWidth) || height > static_cast<unsigned>(clientHeight)))
        zoomToolBar->selectZoomMode(GUI::ZoomToolBarModel::kItemFit);
    else
        zoomToolBar->setZoom(1.0);
    displayPanel->centreView();
}

void LumaretWindow::updateMenuState()
{
    const bool open = project && project->isImageOpen();
    const bool canSave = open && savedInSession;
    fileMenu->Enable(wxID_SAVEAS, open);
    fileToolBar->EnableTool(wxID_SAVEAS, open);
    // Close also cancels an open under way.
    const bool canClose = open || isOpeningImage();
    fileMenu->Enable(wxID_CLOSE, canClose);
    fileToolBar->EnableTool(wxID_CLOSE, canClose);
    fileMenu->Enable(wxID_SAVE, canSave);
    fileToolBar->EnableTool(wxID_SAVE, canSave);
    forEachSubsystem([open](GUI::FrameSubsystem& subsystem) { subsystem.imageOpenChanged(open); });
    fileToolBar->Refresh();
    updateUndoRedoLabels();
}

void LumaretWindow::updateUndoRedoLabels()
{
    if (!undoMenuItem)
        return;
    undoMenuItem->SetItemLabel(wxString::FromUTF8(GUI::EditToolBar::makeUndoLabel(&GUI::globalUndoStack)) + "\tCtrl+Z");
    undoMenuItem->Enable(GUI::globalUndoStack.canUndoCurrent());
    redoMenuItem->SetItemLabel(wxString::FromUTF8(GUI::EditToolBar::makeRedoLabel(&GUI::globalUndoStack)) + "\tCtrl+Y");
    redoMenuItem->Enable(GUI::globalUndoStack.canRedoCurrent());
}

void LumaretWindow::enableImageControls()
{
    zoomToolBar->Enable();
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.setImageControlsEnabled(true); });
    imageToolBar->Enable();
}

void LumaretWindow::disableImageControls()
{
    zoomToolBar->Disable();
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.setImageControlsEnabled(false); });
    imageToolBar->Disable();
}

// ---- Project listener

void LumaretWindow::imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image> picture,
                                   unsigned fullWidth, unsigned fullHeight)
{
    if (!displayPanel)
        return;
    displayPanel->setFirstLook(std::move(picture), static_cast<int>(fullWidth), static_cast<int>(fullHeight));
    fitZoomTo(fullWidth, fullHeight);
    // A JPEG photograph is then decoded on this thread, possibly before the
    // toolkit's next paint: paint now, also when the toolkit is holding its
    // own painting back.
    displayPanel->paintNow();
}

void LumaretWindow::imageOpened(GUI::ImageProject* theProject)
{
    savedInSession = false;
    if (!displayPanel)
        return;
    auto gpu = theProject->getSourceImageGPU();
    displayPanel->setLayer(1, gpu ? std::static_pointer_cast<ProcessingEngine::Image>(gpu)
                                  : std::static_pointer_cast<ProcessingEngine::Image>(theProject->getSourceImage()));
    displayPanel->setLayer(0, theProject->getOutputImage());
    displayPanel->setImageScale(theProject->getScale());
    displayPanel->setRotation(true, theProject->getRotation(), std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max());
    // Fitted, and on screen now: the first preview is drawn (and processed
    // where it is drawn) before the open's last stage keeps this thread
    // busy between events. The output holds the processed picture once
    // processing is set up.
    const ProcessingEngine::Image* size =
        gpu ? static_cast<const ProcessingEngine::Image*>(gpu.get()) : theProject->getSourceImage().get();
    fitZoomTo(size ? size->getWidth() : 0, size ? size->getHeight() : 0);
    if (previewController && gpu)
        displayPanel->paintNow();
    displayPanel->repaint(true);
    updateMenuState();
}

void LumaretWindow::imageBuffersReady(GUI::ImageProject* theProject)
{
    if (!displayPanel)
        return;
    forEachSubsystem([theProject](GUI::FrameSubsystem& subsystem) { subsystem.imageBuffersReady(*theProject); });
    displayPanel->setLayer(0, theProject->getOutputImage());
    // Within an open the controls wait for its end, when the picture is open.
    if (!theProject->isOpening())
        enableImageControls();
    // The output buffer holds nothing until the network has run once.
    if (previewController)
        previewController->recalculateEventOccurred();
    displayPanel->setScrollPosition(0.0, 0.0);
    displayPanel->repaint(true);
}

void LumaretWindow::imageClosed(GUI::ImageProject*)
{
    savedInSession = false;
    if (!displayPanel)
        return;
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.imageClosed(); });
    displayPanel->setLayer(1, nullptr);
    displayPanel->setLayer(0, nullptr);
    displayPanel->setImageScale(1.0);
    displayPanel->setRotation(true, 0.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    displayPanel->setScrollPosition(0.0, 0.0);
    displayPanel->repaint(true);
    disableImageControls();
    updateMenuState();
}

void LumaretWindow::cropRegionChanged(GUI::ImageProject*, double x, double y, double width, double height, bool final)
{
    if (displayPanel)
        displayPanel->setCropRect(final, x, y, width, height);
}

void LumaretWindow::scaleChanged(GUI::ImageProject*, double scale, int, bool, bool)
{
    if (displayPanel)
        displayPanel->setImageScale(scale);
}

void LumaretWindow::rotationChanged(GUI::ImageProject*, double angle, double x, double y, double width, double height,
                                    bool, bool final)
{
    if (!displayPanel)
        return;
    displayPanel->setRotation(true, angle, std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    displayPanel->setCropRect(final, x, y, width, height);
}

// ---- Undo listener

void LumaretWindow::actionAdded(GUI::UndoStack*)
{
    updateUndoRedoLabels();
}

void LumaretWindow::actionUndone(GUI::UndoStack*)
{
    updateUndoRedoLabels();
}

void LumaretWindow::actionRedone(GUI::UndoStack*)
{
    updateUndoRedoLabels();
}

void LumaretWindow::lastActionDiscarded(GUI::UndoStack*)
{
    updateUndoRedoLabels();
}

void LumaretWindow::subStackPushed(GUI::UndoStack*)
{
    updateUndoRedoLabels();
}

void LumaretWindow::subStackPopped(GUI::UndoStack*)
{
    updateUndoRedoLabels();
}

// ---- Events and commands

void LumaretWindow::onClose(wxCloseEvent& event)
{
    if (imageToolBar && imageToolBar->getDialog())
        imageToolBar->getDialog()->Hide();
    cancelOpenImage();
    if (event.CanVeto()) {
        finishEdits();
        if (!project->close(false)) {
            resumeEdits();
            event.Veto();
            return;
        }
    }
    event.Skip();
}

void LumaretWindow::onIdle(wxIdleEvent& event)
{
    // One piece of work a turn (a step of an open, or a piece of a
    // subsystem's own work such as building the wizard): the toolkit asks
    // for more while no event of the window system waits. A step asked for
    // by an open that the timer's step has ended since is no work: the turn
    // goes to the subsystems, whose work for the opened picture has just
    // begun.
    bool worked = false;
    if (std::exchange(openPollQueued, false) && isOpeningImage()) {
        pollOpen();
        // Another turn: the step may have ended the open, and what the
        // subsystems make of the picture comes in the turns after it.
        worked = true;
    } else if (previewController && previewController->isWholeRunInPieces() && !isOpeningImage()) {
        // The whole output after a final change, which is in view already.
        previewController->continueWholeRun(GUI::ImageOpen::kStepBudget);
        worked = true;
    } else if (std::any_of(
                   subsystems.begin(), subsystems.end(),
                   [](const std::unique_ptr<GUI::FrameSubsystem>& subsystem) { return subsystem->idleStep(); })) {
        worked = true;
    } else if (previewController && !isOpeningImage() &&
               previewController->prepareInputLevels(GUI::ImageOpen::kStepBudget)) {
        // The picture's reduced levels, which its open let go: made now, the
        // first step of an edit does not wait for them.
        worked = true;
    }
    if (worked)
        event.RequestMore();
    if (ProcessingEngine::SlowTaskScheduler::getInstance()->process())
        event.RequestMore();
    event.Skip();
}

void LumaretWindow::onPaneClose(wxAuiManagerEvent& event)
{
    if (event.GetPane() && event.GetPane()->window)
        if (wxMenuItem* item = viewMenu->FindItem(event.GetPane()->window->GetId()))
            item->Check(false);
    event.Skip();
}

void LumaretWindow::onOpen(wxCommandEvent&)
{
    startOpenImage(std::string(), false, false);
}

void LumaretWindow::onSave(wxCommandEvent&)
{
    finishEdits();
    if (project->save(false))
        savedInSession = true;
    resumeEdits();
    updateMenuState();
}

void LumaretWindow::onSaveAs(wxCommandEvent&)
{
    finishEdits();
    if (project->save(true))
        savedInSession = true;
    resumeEdits();
    updateMenuState();
}

void LumaretWindow::onCloseImage(wxCommandEvent&)
{
    if (isOpeningImage()) {
        cancelOpenImage();
        return;
    }
    finishEdits();
    project->close(false);
    // Whatever the answer: a kept image gets no wizard back.
    forEachSubsystem([](GUI::FrameSubsystem& subsystem) { subsystem.releaseImage(); });
}

void LumaretWindow::onExit(wxCommandEvent&)
{
    if (LumaretSplashWindow* splashWindow = getSplashWindow())
        splashWindow->Close(false);
    Close(false);
}

void LumaretWindow::onUndo(wxCommandEvent&)
{
    GUI::globalUndoStack.undoLastAction();
}

void LumaretWindow::onRedo(wxCommandEvent&)
{
    GUI::globalUndoStack.redoLastAction();
}

void LumaretWindow::onTogglePane(wxCommandEvent& event)
{
    const auto found = paneWindows.find(event.GetId());
    if (found == paneWindows.end())
        return;
    noteToolbarOrder(false);
    dockManager.GetPane(found->second).Show(event.IsChecked());
    closeUpToolbarRows();
    dockManager.Update();
    // The column's other panes take the room of one hidden, or give it up.
    fitSidePanes();
}

void LumaretWindow::onLoadGUILayout(wxCommandEvent&)
{
    std::string path;
    if (prompt->chooseLayoutFile(tr("Choose a GUI layout file").utf8_string(),
                                 GUILayoutFiles::getUserDefaultFile().utf8_string(), false, &path))
        loadGUILayout(wxString::FromUTF8(path));
}

void LumaretWindow::onSaveGUILayout(wxCommandEvent&)
{
    if (!prompt->askYesNo(
            tr("Are you sure that you wish to save the current GUI layout as the default layout?").utf8_string(),
            tr("Confirm Action").utf8_string()))
        return;
    const wxString file = GUILayoutFiles::getUserDefaultFile();
    // The user's configuration folder may not have the program's folder yet.
    wxFileName::Mkdir(wxFileName(file).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    saveGUILayout(file);
}

void LumaretWindow::onSaveGUILayoutAs(wxCommandEvent&)
{
    std::string path;
    if (prompt->chooseLayoutFile(tr("Choose a GUI layout filename to save to").utf8_string(),
                                 GUILayoutFiles::getUserDefaultFile().utf8_string(), true, &path))
        saveGUILayout(wxString::FromUTF8(path));
}

void LumaretWindow::onReloadGUILayout(wxCommandEvent&)
{
    layoutFiles.reload();
    followLoadedLayout();
    followBuiltInSideDock(layoutFiles.getLastLoadedPerspective() == layoutFiles.getFactoryPerspective());
}

void LumaretWindow::onResetGUILayout(wxCommandEvent&)
{
    layoutFiles.reset();
    followLoadedLayout();
    followBuiltInSideDock(true);
}

// ---- Update checker listener

void LumaretWindow::checkerStatusChanged(GUI::UpdateNewsAndOfferChecker* checker, int flags, const std::string&,
                                         const std::string&, const std::string&, const std::string& trackingQuery)
{
    updateCheck->checkerStatusChanged(checker, flags, trackingQuery);
}
