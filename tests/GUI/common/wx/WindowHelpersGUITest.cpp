/*
 * Exercises the window, file dialog and browser helpers against real wx objects. The tree fixture
 * supplies a frame with nested children and an owned dialog for the tests on parent lookup,
 * delayed logging and accelerators; the dialog tests create and destroy their own frame. Nothing
 * here needs a person or a visible window: dialogs are inspected without being shown, key events
 * are built by hand, and a substitute opener receives the browser's addresses. Work that is put
 * off until the event loop runs is released by pumping events.
 */
#include "GUI/common/wx/FileDialogs.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/wx/WindowHelpers.h"

#include "foundation/Exception.h"
#include "support/GUITestHarness.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/minifram.h>
#include <wx/panel.h>
#include <wx/tokenzr.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace
{

/// A frame holding a panel holding a button, and a dialog owned by the frame
/// with a panel of its own.
class WindowTreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Main");
        panel = new wxPanel(frame);
        button = new wxButton(panel, wxID_ANY, "Button");
        // Owned by the frame yet top-level itself, which is what makes the nearest top-level
        // window and the root differ for everything inside it.
        dialog = new wxDialog(frame, wxID_ANY, "Dialog");
        dialogPanel = new wxPanel(dialog);
    }
    void TearDown() override
    {
        // Takes the panels, the button and the dialog with it, so none of them is deleted
        // separately.
        frame->Destroy();
        GUITest::pumpEvents();
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxButton* button = nullptr;
    wxDialog* dialog = nullptr;
    wxPanel* dialogPanel = nullptr;
};

TEST_F(WindowTreeFixture, GetBaseWindow_FindsNearestTopLevelWindow)
{
    wxPanel unattached; // never created: no parent, not top-level
    struct Row
    {
        const char* name;
        wxWindow* window;
        wxWindow* base;
        wxWindow* root;
    };
    // The base search stops at the first top-level window, while the root search climbs until
    // there is no parent. From dialogPanel they give the dialog and the frame; from the unattached
    // panel they give null and the panel itself.
    const Row rows[] = {
        {"top-level window itself", frame, frame, frame},
        {"child", panel, frame, frame},
        {"grandchild", button, frame, frame},
        {"dialog is its own base, its root is the frame", dialog, dialog, frame},
        {"panel of the dialog", dialogPanel, dialog, frame},
        {"window without parent", &unattached, nullptr, &unattached},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GUI::getBaseWindow(row.window), row.base);
        EXPECT_EQ(GUI::getRootWindow(row.window), row.root);
    }
}

TEST(WindowHelpers, WindowHelpers_RefuseNullWindow)
{
    struct Row
    {
        const char* name;
        // Lambdas without captures convert to this plain pointer, so helpers with different
        // signatures fit in one table.
        void (*call)();
        const char* details;
    };
    const Row rows[] = {
        {"getBaseWindow", [] { GUI::getBaseWindow(nullptr); }, "NULL pointer passed to GUI::getBaseWindow"},
        {"getRootWindow", [] { GUI::getRootWindow(nullptr); }, "NULL pointer passed to GUI::getRootWindow"},
        {"copyRootWindowAcceleratorTable", [] { GUI::copyRootWindowAcceleratorTable(nullptr); },
         "NULL pointer passed to GUI::copyRootWindowAcceleratorTable"},
        {"logErrorAfterEvent",
         [] { GUI::logErrorAfterEvent(nullptr, std::make_exception_ptr(Exception("title", "details"))); },
         "NULL pointer passed to GUI::logErrorAfterEvent"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.getKind(), ET_NULL_POINTER);
            // The text names the function that was called, so a helper that merely passed null on
            // to another one would fail here.
            EXPECT_EQ(error.getDetails(), row.details);
        }
    }
}

TEST_F(WindowTreeFixture, LogErrorAfterEvent_LogsOnlyOnceTheCurrentEventIsDone)
{
    // Has to exist before the errors are queued and stay alive while events are pumped, or the
    // messages would miss it.
    GUITest::LogCapture log;
    GUI::logErrorAfterEvent(frame, std::make_exception_ptr(Exception("Drawing failed", "the renderer refused")));
    GUI::logErrorAfterEvent(frame, std::make_exception_ptr(Exception("No details", "")));
    GUI::logErrorAfterEvent(frame, std::make_exception_ptr(Exception("Said once", "Said once")));
    // Still empty although three errors were handed over: none may be logged from inside the call
    // itself.
    EXPECT_TRUE(log.messages().empty());
    GUITest::pumpEvents();
    // One message each, its details only where they add something.
    const std::vector<std::string> expected{"Error: Drawing failed\n\nthe renderer refused", "Error: No details",
                                            "Error: Said once"};
    // Fatal on a mismatch because the loop indexes both lists; it also expects the messages in the
    // order they were queued.
    ASSERT_EQ(log.messages().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& message = log.messages()[i];
        // Compares only the end of each message, so text in front of it is tolerated. The min
        // keeps the subtraction from wrapping: against the 17 characters of "Error: No details", a
        // message of 25 is cut at 8, and one of 5 is compared whole and fails.
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), expected[i].size())), expected[i]);
    }
}

TEST_F(WindowTreeFixture, CopyRootWindowAcceleratorTable_ChildFrameAnswersUndoAndRedo)
{
    wxAcceleratorEntry entries[2];
    entries[0].Set(wxACCEL_CTRL, 'Z', wxID_UNDO);
    entries[1].Set(wxACCEL_CTRL, 'Y', wxID_REDO);
    // Goes on the frame, the child's root window, before the copy is made; the child gets no table
    // of its own from this test.
    frame->SetAcceleratorTable(wxAcceleratorTable(2, entries));
    auto* child = new wxMiniFrame(frame, wxID_ANY, "Tool");

    GUI::copyRootWindowAcceleratorTable(child);

    const wxAcceleratorTable* copied = child->GetAcceleratorTable();
    ASSERT_TRUE(copied && copied->IsOk());
    struct Row
    {
        int key;
        int command;
    };
    // GetCommand answers -1 when no entry matches, so the 'X' row shows that the copied table
    // holds no stray match for that key.
    for (const Row& row : {Row{'Z', wxID_UNDO}, Row{'Y', wxID_REDO}, Row{'X', -1}}) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = row.key;
        // The entries were registered with wxACCEL_CTRL, so the key code alone would not match
        // them.
        key.SetControlDown(true);
        EXPECT_EQ(copied->GetCommand(key), row.command) << static_cast<char>(row.key);
    }
}

/// The description and pattern pairs of a wildcard.
std::vector<std::pair<wxString, wxString>> pairsOf(const wxString& wildcard)
{
    std::vector<std::pair<wxString, wxString>> pairs;
    // Empty fields are returned as well; dropping one would shift every later description into a
    // pattern's place.
    wxStringTokenizer parts(wildcard, "|", wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        const wxString description = parts.GetNextToken();
        // The description is read in its own statement because the order in which two GetNextToken
        // arguments are evaluated is not fixed. "A|*.a|B|*.b" gives (A, *.a) and (B, *.b); a
        // description left over at the end gets an empty pattern.
        pairs.emplace_back(description, parts.GetNextToken());
    }
    return pairs;
}

TEST(OpenImageFileDialog, CreateOpenImageFileDialog_HasPromptWildcardAndName)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Main");
    std::unique_ptr<wxFileDialog> dialog = GUI::createOpenImageFileDialog(frame);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetMessage(), "Please choose an image file to open");
    EXPECT_EQ(dialog->GetName(), "filedlg");
    // (wxGTK makes the native chooser transient for the parent but does not
    // list the dialog among the parent's children, so GetParent() is null.)
    EXPECT_EQ(dialog->GetDirectory(), "");
    EXPECT_EQ(dialog->GetFilename(), "");
    EXPECT_EQ(dialog->GetFilterIndex(), 0);
    EXPECT_FALSE(dialog->HasFlag(wxFD_MULTIPLE));
    EXPECT_FALSE(dialog->HasFlag(wxFD_FILE_MUST_EXIST));

    // What the dialog received is set against the wildcard as written. Only the descriptions are
    // compared, since the patterns may have been rewritten to ignore case.
    const auto shown = pairsOf(dialog->GetWildcard());
    const auto texts = pairsOf(GUI::getOpenImageWildcard());
    // Together with the next check this keeps the loop and the fixed indexes up to 24 within both
    // lists.
    ASSERT_EQ(texts.size(), 25u);
    ASSERT_EQ(shown.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(shown[i].first, texts[i].first) << "descriptions are shown as written";
    EXPECT_EQ(texts[0].first, "Common Image formats");
    EXPECT_EQ(texts[1], std::make_pair(wxString("All files (*.*)"), wxString("*.*")));
    EXPECT_EQ(texts[23], std::make_pair(wxString("TARGA - Truevisioni Targa"), wxString("*.tga;*.targa")));
    EXPECT_EQ(texts[24], std::make_pair(wxString("TIFF - Tagged Image Format"), wxString("*.tif;*.tiff")));
    // Released by hand, as the unique_ptr would otherwise hold the dialog beyond the destruction
    // of the frame it was created for.
    dialog.reset();
    frame->Destroy();
    GUITest::pumpEvents();
}

TEST(OpenImageFileDialog, MakePatternsCaseInsensitive_KeepsDescriptions)
{
    // Only the fields after a description change, so "(*.jpg)" inside the first one stays. Each
    // letter becomes a pair such as [jJ], while digits, stars and points are kept: *.jp2 turns
    // into *.[jJ][pP]2.
    EXPECT_EQ(GUI::makePatternsCaseInsensitive("JPEG (*.jpg)|*.jpg;*.jpe|All files (*.*)|*.*|JPEG 2000|*.jp2"),
              "JPEG (*.jpg)|*.[jJ][pP][gG];*.[jJ][pP][eE]|All files (*.*)|*.*|JPEG 2000|*.[jJ][pP]2");
}

// GTK's file chooser matches its filter patterns case-sensitively. The
// chooser's own filter is asked here, through GTK's C functions found at run
// time (the toolkit loads GTK; its headers are not needed for this one check).
TEST(OpenImageFileDialog, CreateOpenImageFileDialog_ListsUpperCaseExtensionsOnGTK)
{
    // Passed straight to GTK as its GtkFileFilterInfo, so the order and types of the fields must
    // match that C structure exactly.
    struct FilterInfo
    {
        int contains; // GTK_FILE_FILTER_FILENAME (1) | GTK_FILE_FILTER_DISPLAY_NAME (4)
        const char* filename;
        const char* uri;
        const char* displayName;
        const char* mimeType;
    };
    using GetFilter = void* (*)(void*);
    using Filter = int (*)(void*, const FilterInfo*);
    // RTLD_DEFAULT searches the libraries already loaded and gives null for an unknown name. The
    // casts check nothing, so the two function types above must agree with GTK's own.
    auto getFilter = reinterpret_cast<GetFilter>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filter"));
    auto filter = reinterpret_cast<Filter>(dlsym(RTLD_DEFAULT, "gtk_file_filter_filter"));
    ASSERT_TRUE(getFilter && filter) << "GTK's file chooser functions are not loaded";

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Main");
    std::unique_ptr<wxFileDialog> dialog = GUI::createOpenImageFileDialog(frame);
    // No filter has been chosen, so this is the one the dialog opens with.
    void* common = getFilter(dialog->GetHandle());
    ASSERT_NE(common, nullptr);
    struct Row
    {
        const char* file;
        bool listed;
    };
    // The text file shows that the filter still rejects something; a pattern matching everything
    // would pass the other four rows.
    for (const Row& row : {Row{"photo.jpg", true}, Row{"PHOTO.JPG", true}, Row{"Scan.Tiff", true},
                           Row{"IMG_0001.PNG", true}, Row{"notes.txt", false}}) {
        // Needs a name of its own: the structure only borrows the characters, which must live
        // until the filter has been asked. No such file is created, as the name is enough.
        const std::string path = std::string("/tmp/") + row.file;
        // The flags tell GTK which fields are filled in, here 1 and 4; the address and the MIME
        // type stay null and are not announced.
        const FilterInfo info{1 | 4, path.c_str(), nullptr, row.file, nullptr};
        EXPECT_EQ(filter(common, &info) != 0, row.listed) << row.file;
    }
    dialog.reset();
    frame->Destroy();
    GUITest::pumpEvents();
}

TEST(WebHelpers, OpenInBrowser_HandsDocumentationAddressToTheOpener)
{
    std::vector<wxString> opened;
    // The opener keeps a reference to `opened`, so it must not stay installed after this test
    // returns.
    GUI::BrowserOpener previous = GUI::setBrowserOpener([&opened](const wxString& url) {
        opened.push_back(url);
        return true;
    });
    GUI::openInBrowser("http://example.org/manual.html");
    GUI::openInBrowser("index.html");
    // Put back before the assertions, because a failing ASSERT leaves the function at once and
    // would skip it.
    GUI::setBrowserOpener(previous);

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "http://example.org/manual.html");
    // Compared with the helper's own answer because the data folder depends on the machine; the
    // two checks after it pin down the parts that do not vary.
    EXPECT_EQ(opened[1], GUI::makeDocumentationURL("index.html", ""));
    EXPECT_TRUE(opened[1].StartsWith("file:///"));
    EXPECT_TRUE(opened[1].EndsWith("/documentation/index.html"));
}

} // namespace
