// Publishing menus and tools on a real frame: items in list order with their
// texts, the tool of a one-handler list clicked with real X input, and the
// listener told which handler was chosen.

#include "GUI/publish/wx/PublishImageOnlineMenu.h"

#include "GUI/publish/wx/PublishImageOnline.h"
#include "GUI/publish/wx/PublishImageOnlineHandler.h"
#include "GUI/publish/wx/PublishImageOnlineListener.h"
#include "foundation/Exception.h"
#include "support/GUITestHarness.h"

#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using GUI::PublishImageOnline;
using GUI::PublishImageOnlineHandler;
using GUI::PublishImageOnlineMenu;

namespace
{

class NamedHandler : public PublishImageOnlineHandler
{
public:
    // The long help differs from the short one by its prefix, so a test can tell if the two were
    // swapped.
    NamedHandler(const std::string& name, const std::string& shortHelp)
        : PublishImageOnlineHandler(name, shortHelp, "long " + shortHelp)
    {
        bitmap = wxBitmap(22, 22);
    }
    int publishImage(const std::shared_ptr<ProcessingEngine::Image>&, const std::string&, wxWindow*) override
    {
        return 0;
    }
};

class RecordingListener : public GUI::PublishImageOnlineListener
{
public:
    // Both vectors grow together, so the same index in each belongs to one pick.
    void publishImageRequested(std::shared_ptr<PublishImageOnline> list,
                               std::shared_ptr<PublishImageOnlineHandler> handler) override
    {
        lists.push_back(list);
        handlers.push_back(handler);
    }
    std::vector<std::shared_ptr<PublishImageOnline>> lists;
    std::vector<std::shared_ptr<PublishImageOnlineHandler>> handlers;
};

// Adds the handlers in the order given, which is the order the menu items are expected in.
std::shared_ptr<PublishImageOnline> makeList(const std::vector<std::shared_ptr<PublishImageOnlineHandler>>& handlers)
{
    auto list = std::make_shared<PublishImageOnline>();
    for (const auto& handler : handlers)
        list->addHandler(handler);
    return list;
}

/// A shown frame with a menu bar and a toolbar.
class MenuFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Publishing", wxPoint(50, 50), wxSize(500, 300));
        toolBar = new wxAuiToolBar(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(toolBar, 0, wxEXPAND);
        frame->SetSizer(sizer);
        // The frame owns the menu bar and the bar owns the menus appended to it, so destroying the
        // frame in TearDown frees them all.
        frame->SetMenuBar(new wxMenuBar);
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    wxFrame* frame = nullptr;
    wxAuiToolBar* toolBar = nullptr;
};

} // namespace

TEST_F(MenuFixture, TwoHandlers_TwoItemsInListOrderAndNoTool)
{
    auto email = std::make_shared<NamedHandler>("Email", "Send photos in emails");
    auto gift = std::make_shared<NamedHandler>("Create Gift/Merchandise", "Create photo based gifts");
    auto list = makeList({email, gift});
    // Allocated with new because the menu bar takes ownership in Append.
    auto* menu = new PublishImageOnlineMenu(list);
    frame->GetMenuBar()->Append(menu, "&File");
    RecordingListener listener;
    menu->listener = &listener;

    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    const wxMenuItemList& items = menu->GetMenuItems();
    EXPECT_EQ(items[0]->GetItemLabelText(), "Email");
    EXPECT_EQ(items[0]->GetHelp(), "Send photos in emails");
    EXPECT_EQ(items[1]->GetItemLabelText(), "Create Gift/Merchandise");
    EXPECT_EQ(items[1]->GetHelp(), "Create photo based gifts");

    // Picking the second item as the toolkit reports a menu activation.
    ASSERT_TRUE(frame->ProcessCommand(items[1]->GetId()));
    ASSERT_EQ(listener.handlers.size(), 1u);
    EXPECT_EQ(listener.handlers[0], gift);
    EXPECT_EQ(listener.lists[0], list);

    try {
        // One tool can stand for one handler only, so a list of two is refused with an exception.
        menu->addToolBarTool(toolBar);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getTitle(), "An unknown error occurred");
        EXPECT_EQ(e.getDetails(), "Not implemented yet");
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
    }
    // The refusal must come before the toolbar is changed, leaving no half-added tool.
    EXPECT_EQ(toolBar->GetToolCount(), 0u);
}

TEST_F(MenuFixture, EmptyOrNullList_EmptyMenuOrRefused)
{
    // This menu is never given to a menu bar, so it can live on the stack.
    PublishImageOnlineMenu empty(std::make_shared<PublishImageOnline>());
    EXPECT_EQ(empty.GetMenuItemCount(), 0u);
    const struct
    {
        const char* name;
        std::function<void()> call;
    } rows[] = {
        {"null list", [] { PublishImageOnlineMenu menu(nullptr); }},
        {"null toolbar",
         [] {
             // The list holds exactly one handler, which rules out the refusal of longer lists and
             // leaves the null toolbar as the reason for the exception.
             PublishImageOnlineMenu menu(makeList({std::make_shared<NamedHandler>("Email", "Send")}));
             menu.addToolBarTool(nullptr);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        }
    }
}

TEST_F(MenuFixture, ToolClicked_ReachesTheListenerOnlyOnceItIsSet)
{
    auto email = std::make_shared<NamedHandler>("Email", "Send photos in emails");
    auto list = makeList({email});
    auto* menu = new PublishImageOnlineMenu(list);
    frame->GetMenuBar()->Append(menu, "&File");
    wxAuiToolBarItem* tool = menu->addToolBarTool(toolBar);
    ASSERT_NE(tool, nullptr);
    // Realize works out the tools' places, so it has to come after the tool is added and before
    // its rectangle is read for a click.
    toolBar->Realize();
    frame->Layout();
    EXPECT_EQ(tool->GetLabel(), "Email");
    EXPECT_EQ(tool->GetShortHelp(), "Send photos in emails");
    EXPECT_EQ(tool->GetLongHelp(), "long Send photos in emails");
    ASSERT_TRUE(GUITest::showAndWait(frame));

    RecordingListener listener;
    const auto click = [&] {
        // The rectangle is relative to the toolbar, while the simulator needs screen coordinates,
        // hence the conversion of its centre below.
        const wxRect rect = toolBar->GetToolRect(tool->GetId());
        wxUIActionSimulator simulator;
        simulator.MouseMove(toolBar->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
        // Lets the toolbar see the pointer over the tool before the button goes down.
        GUITest::pumpFor(50);
        simulator.MouseClick();
    };
    // No listener yet: the pick does nothing.
    click();
    // The first click has to be fully handled before the listener is set. Handled later, it would
    // be recorded too and the count below would be 2.
    GUITest::pumpFor(200);
    menu->listener = &listener;
    click();
    ASSERT_TRUE(GUITest::waitFor([&] { return !listener.handlers.empty(); }));
    // Waits a little longer after the first report, so that a second one for the same click would
    // show up in the count.
    GUITest::pumpFor(100);
    ASSERT_EQ(listener.handlers.size(), 1u);
    EXPECT_EQ(listener.handlers[0], email);
    EXPECT_EQ(listener.lists[0], list);
}
