// Layout files over a real dock manager: a frame with two side panes.

#include "app/GUILayoutFiles.h"

#include "foundation/FileLoadException.h"
#include "foundation/FileSaveException.h"
#include "support/GUITestHarness.h"

#include <wx/aui/framemanager.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

namespace
{

// Each test gets a fresh temporary folder, a shown frame with the panes Left and Right docked on
// the right and MainIDP in the centre, and a GUILayoutFiles working on that frame's dock manager.
// SetUp ends with the factory layout recorded and nothing loaded over it, so every test starts
// with both side panes visible.
class LayoutFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CreateTempFileName reserves the name by creating an empty file, which has to go before a
        // folder can take the same path.
        folder = wxFileName::CreateTempFileName("lumaret-layouts");
        wxRemoveFile(folder);
        ASSERT_TRUE(wxFileName::Mkdir(folder));
        // Set before loadDefault runs, so that a default layout on the developer's own account
        // cannot change the starting state.
        wxSetEnv("XDG_CONFIG_HOME", folder);
        frame = new wxFrame(nullptr, wxID_ANY, "Layouts", wxPoint(10, 10), wxSize(500, 400));
        manager.SetManagedWindow(frame);
        for (const char* name : {"Left", "Right"})
            manager.AddPane(new wxPanel(frame), wxAuiPaneInfo().Name(name).Caption(name).Right());
        // The centre pane stands for the picture display, which a layout may not hide.
        manager.AddPane(new wxPanel(frame), wxAuiPaneInfo().Name("MainIDP").CentrePane());
        manager.Update();
        ASSERT_TRUE(GUITest::showAndWait(frame));
        // The factory layout is taken only after the panes are added and the frame is shown, so it
        // describes the complete arrangement that reset returns to.
        files.keepFactoryPerspective();
        files.loadDefault(); // no default file in the test's configuration folder
    }

    void TearDown() override
    {
        // The manager hooks into the frame's event handling, so it must let go while the frame
        // still exists.
        manager.UnInit();
        frame->Destroy();
        // Destroy only schedules a top-level window for deletion; running the event loop lets it
        // happen before the next test.
        GUITest::pumpEvents();
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }

    wxString file(const char* name) const { return folder + wxFILE_SEP_PATH + name; }
    bool shown(const char* pane) { return manager.GetPane(pane).IsShown(); }
    // Changes one pane directly in the dock manager, past GUILayoutFiles, so the last loaded
    // layout stays as it was.
    void show(const char* pane, bool visible)
    {
        manager.GetPane(pane).Show(visible);
        manager.Update();
    }
    static wxString contents(const wxString& path)
    {
        wxString text;
        wxFFile(path).ReadAll(&text);
        return text;
    }

    wxString folder;
    wxFrame* frame = nullptr;
    wxAuiManager manager;
    GUILayoutFiles files{&manager};
};

TEST_F(LayoutFixture, ReloadReturnsTheLastLoadedLayoutNotTheLastSaved)
{
    // With no default file found, the factory layout counts as the last loaded one.
    EXPECT_EQ(files.getLastLoadedPerspective(), files.getFactoryPerspective());

    show("Left", false);
    files.save(file("left-hidden.cfg"));
    // Left is made visible again so that only a working load can hide it below.
    show("Left", true);
    files.load(file("left-hidden.cfg"));
    EXPECT_FALSE(shown("Left"));

    show("Left", true);
    files.save(file("both.cfg")); // saving does not make a layout the loaded one
    show("Right", false);
    // The last loaded file has Left hidden and Right shown, while both.cfg has both shown. Had
    // save counted as a load, Left would come back visible here.
    files.reload();
    EXPECT_FALSE(shown("Left"));
    EXPECT_TRUE(shown("Right"));

    files.reset();
    EXPECT_TRUE(shown("Left"));
    EXPECT_TRUE(shown("Right"));
    // Reset keeps the last loaded layout for the next reload.
    files.reload();
    EXPECT_FALSE(shown("Left"));
}

TEST_F(LayoutFixture, AFileHoldsOnlyTheLayoutEntry)
{
    files.save(file("plain.cfg"));
    const wxString text = contents(file("plain.cfg"));
    EXPECT_TRUE(text.StartsWith("Layout=")) << text;
    // A single line break together with the "Layout=" start rules out a group header or a second
    // entry.
    EXPECT_EQ(text.Freq('\n'), 1) << text;
}

TEST_F(LayoutFixture, LoadFailuresLeaveTheLayoutAndSayWhy)
{
    {
        // The inner block closes the file, so its text is on disk before load reads it. It is a
        // readable settings file that merely lacks a Layout entry.
        wxFFile other(file("other.cfg"), "w");
        other.Write("[Window]\nWidth=300\n");
    }
    // Left is hidden so that the screen differs from the factory layout; a failed load that fell
    // back to the factory layout would show it again.
    show("Left", false);
    const wxString before = files.getLastLoadedPerspective();

    struct Row
    {
        const char* name;
        wxString path;
        int code;
        const char* title;
        const char* details;
    };
    const Row rows[] = {
        {"another program's file", file("other.cfg"), 2, "File appears to be corrupt",
         "No GUI layout information found."},
        {"a missing file", file("missing.cfg"), 0, "File not found", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            files.load(row.path);
            // ADD_FAILURE records the failure without leaving the test, so the remaining rows
            // still run.
            ADD_FAILURE() << "no exception";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getCode(), row.code);
            EXPECT_EQ(e.getTitle(), row.title);
            // An empty string in the table stands for an exception without details, and getDetails
            // is asked only when there are some.
            EXPECT_EQ(e.hasDetails() ? e.getDetails() : std::string(), row.details);
        }
        EXPECT_FALSE(shown("Left"));
        EXPECT_EQ(files.getLastLoadedPerspective(), before);
    }
}

TEST_F(LayoutFixture, HostileFilesAreRefusedBeforeTheDockManagerSeesThem)
{
    show("Left", false);
    const wxString before = files.getLastLoadedPerspective();
    // Two references are kept because they differ: current has Left hidden, while before is still
    // the factory layout, as nothing has been loaded.
    const wxString current = manager.SavePerspective();
    const std::string factory = files.getFactoryPerspective().utf8_string();
    // The pane text is cut around the layer number so that a row can insert its own: pane + "1e9"
    // + rest reads "...layer=1e9;row=0;...".
    const std::string pane = "name=Right;caption=Right;state=2099196;dir=2;layer=";
    const std::string rest = ";row=0;pos=0;prop=100000;bestw=20;besth=20;minw=-1;minh=-1;maxw=-1;maxh=-1;"
                             "floatx=-1;floaty=-1;floatw=-1;floath=-1|";
    std::string repeated = "layout2|";
    // substr(8) drops the leading "layout2|", which is eight characters, so the header stands once
    // and only pane and dock entries repeat until the text reaches 6,500,000 bytes.
    while (repeated.size() < 6500 * 1000)
        repeated += factory.substr(8);

    const struct
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"a layer the dock manager counts up to for ever", "layout2|name=MainIDP|" + pane + "2147483647" + rest},
        {"a layer in exponent form", "layout2|name=MainIDP|" + pane + "1e9" + rest},
        // "\\;" in the file is "\;" in the layout text: a field break to the
        // dock manager, which would read a layer of 2147483647.
        {"an escaped field break before a huge layer", "layout2|name=MainIDP|name=Right\\\\;layer=2147483647" + rest},
        {"a layout that hides the picture display",
         "layout2|name=MainIDP;state=2|name=Right;caption=Right;state=2099196|"},
        {"6.5 MB of repeated layout", repeated},
        {"a 100 MB line", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            wxFFile out(file("hostile.cfg"), "w");
            out.Write("Layout=");
            // Empty text marks the 100 MB row. It is written as 100 chunks of 1,000,000 bytes, so
            // the test never holds the whole line in memory.
            if (row.text.empty()) {
                const std::string chunk(1000 * 1000, 'x');
                out.Write("layout2|name=Right;caption=");
                for (int i = 0; i < 100; ++i)
                    out.Write(chunk.data(), chunk.size());
            } else {
                out.Write(row.text.data(), row.text.size());
            }
            out.Write("\n");
        }
        try {
            files.load(file("hostile.cfg"));
            ADD_FAILURE() << "no exception";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getCode(), 2);
            EXPECT_EQ(e.getTitle(), "File appears to be corrupt");
        }
        EXPECT_FALSE(shown("Left"));
        // Comparing the whole perspective also catches a partly applied layout that left Left
        // hidden but moved something else.
        EXPECT_EQ(manager.SavePerspective(), current);
        EXPECT_EQ(files.getLastLoadedPerspective(), before);
    }
    wxRemoveFile(file("hostile.cfg"));
}

TEST_F(LayoutFixture, AHostileDefaultFileLeavesTheFactoryLayoutAtStart)
{
    // Opening a file for writing does not create its folder, so the folder has to be made first.
    ASSERT_TRUE(wxFileName::Mkdir(folder + wxFILE_SEP_PATH + "Lumaret"));
    {
        wxFFile out(GUILayoutFiles::getUserDefaultFile(), "w");
        out.Write("Layout=layout2|name=Left;caption=Left;state=0;dir=2;layer=2147483647|\n");
    }
    // The fixture's own object already ran loadDefault before this file existed. A second one on
    // the same manager repeats the start-up sequence with the file in place.
    GUILayoutFiles starting(&manager);
    starting.keepFactoryPerspective();
    try {
        starting.loadDefault();
        ADD_FAILURE() << "no exception";
    } catch (const FileLoadException& e) {
        EXPECT_EQ(e.getCode(), 2);
    }
    EXPECT_EQ(starting.getLastLoadedPerspective(), starting.getFactoryPerspective());
    EXPECT_EQ(manager.SavePerspective(), starting.getFactoryPerspective());
    EXPECT_TRUE(shown("Left"));
}

TEST_F(LayoutFixture, SaveFailuresLeaveExistingFilesAlone)
{
    try {
        files.save(file("no-such-folder/layout.cfg"));
        ADD_FAILURE() << "no exception";
    } catch (const FileSaveException& e) {
        EXPECT_EQ(e.getCode(), 4);
        EXPECT_EQ(e.getTitle(),
                  "Saving failed. Possibly there is not enough disk space, or you lack access permissions.");
        EXPECT_EQ(e.getDetails(), "Could not open the file for writing.");
    }
    // A failed save must not create the missing folder as a side effect.
    EXPECT_FALSE(wxFileName::DirExists(file("no-such-folder")));

    // A target that cannot be replaced (a folder holding a file): the
    // finished temporary file is not moved over it and nothing in it changes.
    ASSERT_TRUE(wxFileName::Mkdir(file("taken.cfg")));
    {
        wxFFile inside(file("taken.cfg/keep.txt"), "w");
        inside.Write("keep");
    }
    try {
        files.save(file("taken.cfg"));
        ADD_FAILURE() << "no exception";
    } catch (const FileSaveException& e) {
        EXPECT_EQ(e.getCode(), 4);
    }
    EXPECT_EQ(contents(file("taken.cfg/keep.txt")), "keep");

    // A successful save replaces an existing file as a whole.
    {
        wxFFile old(file("layout.cfg"), "w");
        old.Write("Layout=old\nExtra=1\n");
    }
    files.save(file("layout.cfg"));
    // The old file had an Extra entry; finding none shows that the save did not merge the layout
    // into the existing content.
    EXPECT_EQ(contents(file("layout.cfg")).Find("Extra"), wxNOT_FOUND);
}

} // namespace
