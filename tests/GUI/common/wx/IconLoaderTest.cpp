/*
 * Checks how pictures are found in the data folder: icons by a search through the size folders
 * with rescaling, other pictures by their exact path. The fixture points WX_LUMARET_DATA_DIR at a
 * temporary folder, and buildTree() fills it with squares whose colour gives away their folder.
 * The loader keeps a cache, so the fixture resets it after changing the variable and again at the
 * end. A failed loadIcon() throws, while the loaders by path log a message, which LogCollector
 * catches, and return an invalid picture or a placeholder.
 */
#include "GUI/common/wx/IconLoader.h"

#include "foundation/FileLoadException.h"

#include <wx/colour.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/// Collects the log's messages while it lives (the previous target is back
/// afterwards).
class LogCollector : public wxLog
{
public:
    // SetActiveTarget() returns the target it replaces without deleting it, so the collector can
    // hand it back. Nested collectors must therefore end in reverse order, as local variables do.
    LogCollector() : previous(wxLog::SetActiveTarget(this)) {}
    ~LogCollector() override { wxLog::SetActiveTarget(previous); }
    bool contains(const wxString& fragment) const
    {
        for (const wxString& message : messages)
            if (message.Contains(fragment))
                return true;
        return false;
    }

protected:
    // wxLog passes the finished line, which may begin with a time stamp; contains() therefore
    // looks for a fragment and not for the whole text.
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { messages.push_back(text); }

private:
    wxLog* previous;
    std::vector<wxString> messages;
};

const wxColour kColour16(200, 0, 0);
const wxColour kColour22(0, 200, 0);
const wxColour kColour32(0, 0, 200);

/// A data folder in the temporary directory with size folders 16x16, 22x22
/// and 32x32 (each file a solid square of its folder's colour and size), a
/// folder "64x48" and a folder "hidden" that are no size folders, pointed at
/// through WX_LUMARET_DATA_DIR.
///   both.png     in 16, 22 and 32
///   only22.png   in 22
///   small.png    in 16 and 22
///   broken.png   in 22, not an image
class IconTreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Image handlers belong to the whole program, so one PNG handler is added for all tests
        // together. wxImage takes ownership of it.
        static bool handlersAdded = false;
        if (!handlersAdded) {
            wxImage::AddHandler(new wxPNGHandler);
            handlersAdded = true;
        }
        hadValue = wxGetEnv("WX_LUMARET_DATA_DIR", &oldValue);
        root = wxFileName::CreateTempFileName("lumaret-icons");
        // CreateTempFileName() reserves the name by creating a file, which has to go before a
        // folder can take its place.
        wxRemoveFile(root);
        ASSERT_TRUE(wxFileName::Mkdir(root, wxS_DIR_DEFAULT));
        wxSetEnv("WX_LUMARET_DATA_DIR", root);
        GUI::resetIconCache();
    }
    void TearDown() override
    {
        // Forgets what was found in this tree before the tree is deleted, so no later test is
        // served from it.
        GUI::resetIconCache();
        wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
        if (hadValue)
            wxSetEnv("WX_LUMARET_DATA_DIR", oldValue);
        else
            wxUnsetEnv("WX_LUMARET_DATA_DIR");
    }

    wxString folder(const wxString& name) const { return root + "/icons/" + name; }

    // One solid colour survives rescaling unchanged, so the middle pixel can be compared exactly
    // at whatever size the icon is loaded.
    void writeSquare(const wxString& folderName, const wxString& file, int size, const wxColour& colour)
    {
        // The full flag also creates missing parents such as "icons" and accepts a folder that
        // already exists, so this can run for each file.
        wxFileName::Mkdir(folder(folderName), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxImage image(size, size);
        image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
        ASSERT_TRUE(image.SaveFile(folder(folderName) + "/" + file, wxBITMAP_TYPE_PNG));
    }

    void buildTree()
    {
        for (const char* file : {"both.png", "small.png"}) {
            writeSquare("16x16", file, 16, kColour16);
            writeSquare("22x22", file, 22, kColour22);
        }
        writeSquare("32x32", "both.png", 32, kColour32);
        writeSquare("22x22", "only22.png", 22, kColour22);
        // A trap for the search: a loader that took 64x48 for a size folder would find only22.png
        // here when asked for size 24.
        writeSquare("64x48", "only22.png", 64, kColour32);
        wxFileName::Mkdir(folder("hidden"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // The file is closed when the function returns, so its text is on disk before a test loads
        // it.
        wxFFile broken(folder("22x22") + "/broken.png", "w");
        broken.Write("not a picture");
    }

    // Joins the title and the details into one text for comparison; a call that does not throw
    // gives "no exception" and fails that comparison. The code is written only on a throw, so
    // callers start from -1, which no test expects.
    static std::string failureOf(unsigned size, const char* file, int* code = nullptr)
    {
        try {
            GUI::loadIcon(size, file);
        } catch (const FileLoadException& error) {
            if (code)
                *code = error.getCode();
            return error.getTitle() + " | " + error.getDetails();
        }
        return "no exception";
    }

    wxString root;
    bool hadValue = false;
    wxString oldValue;
};

TEST_F(IconTreeFixture, LoadIcon_SearchesSizeFoldersAndRescales)
{
    buildTree();
    struct Row
    {
        const char* name;
        unsigned size;
        const char* file;
        wxColour colour; // tells which folder the file came from
    };
    // The search starts at the smallest folder that is large enough and goes up: 24 is more than
    // 22, so it takes 32 and scales down. If no folder is large enough, it starts at the largest
    // and goes down: for 48, small.png is not in 32, so 22 is used.
    const Row rows[] = {
        {"exact size", 22, "both.png", kColour22},
        {"smallest folder", 16, "both.png", kColour16},
        {"24 goes up to 32", 24, "both.png", kColour32},
        {"below every folder starts at the smallest", 8, "both.png", kColour16},
        {"48 goes down from 32 to 22", 48, "small.png", kColour22},
        {"48 takes 32 when it has the file", 48, "both.png", kColour32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const wxImage icon = GUI::loadIcon(row.size, row.file);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetWidth(), static_cast<int>(row.size));
        EXPECT_EQ(icon.GetHeight(), static_cast<int>(row.size));
        const int middle = static_cast<int>(row.size) / 2;
        EXPECT_EQ(wxColour(icon.GetRed(middle, middle), icon.GetGreen(middle, middle), icon.GetBlue(middle, middle)),
                  row.colour);
    }
}

TEST_F(IconTreeFixture, LoadIcon_UpwardSearchNeverTurnsDown)
{
    buildTree();
    int code = -1;
    // For 24 the search starts at 32, which lacks the file, and nothing lies above. It fails
    // although the 22 folder has the picture.
    EXPECT_EQ(failureOf(24, "only22.png", &code),
              "File not found | Could not find image file: only22.png at any resolution");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failureOf(16, "missing.png"),
              "File not found | Could not find image file: missing.png at any resolution");
}

TEST_F(IconTreeFixture, LoadIcon_ReportsUnreadableFile)
{
    buildTree();
    int code = -1;
    EXPECT_EQ(failureOf(22, "broken.png", &code), "An unknown error occurred during loading a file | Could not load " +
                                                      root.ToStdString() + "/icons/22x22/broken.png");
    EXPECT_EQ(code, 3);
}

TEST_F(IconTreeFixture, LoadIcon_WithoutSizeFoldersFailsAndScansAgainNextTime)
{
    int code = -1;
    EXPECT_EQ(failureOf(22, "both.png", &code), "File not found | Could not find a valid icons directory");
    EXPECT_EQ(code, 0);

    // Folders that are no size folders do not count.
    wxFileName::Mkdir(folder("64x48"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The halves are equal as numbers but not as text, so this name counts as little as 64x48.
    wxFileName::Mkdir(folder("022x22"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_EQ(failureOf(22, "both.png"), "File not found | Could not find a valid icons directory");

    buildTree();
    // The same call that failed above now works without a cache reset in between, so a scan that
    // found no folders must not be remembered.
    EXPECT_TRUE(GUI::loadIcon(22, "both.png").IsOk());
}

TEST_F(IconTreeFixture, LoadDataImage_ByPathInTheDataFolder)
{
    buildTree();
    const struct
    {
        const char* path;
        int size; // 0: no picture
    } rows[] = {
        {"icons/32x32/both.png", 32},  {"icons/22x22/only22.png", 22},
        {"icons/16x16/only22.png", 0}, // not there: no search through the sizes
        {"icons/22x22/broken.png", 0}, {"nowhere/nothing.png", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // A new collector for each row, so a message from one path cannot satisfy the check of
        // another.
        LogCollector log;
        const wxImage image = GUI::loadDataImage(row.path);
        EXPECT_EQ(image.IsOk(), row.size != 0);
        if (row.size != 0) {
            EXPECT_EQ(image.GetSize(), wxSize(row.size, row.size));
        }
        // A missing or unreadable picture is reported, naming its path.
        EXPECT_EQ(log.contains("Could not load the picture " + root + "/" + row.path), row.size == 0);
    }
}

TEST_F(IconTreeFixture, LoadDataBitmap_GivesThePictureOrATransparentPlaceholder)
{
    buildTree();
    LogCollector log;
    // The size is meant for the placeholder only: a picture that exists keeps its own 32 by 32.
    const wxBitmap found = GUI::loadDataBitmap("icons/32x32/both.png", wxSize(22, 22));
    ASSERT_TRUE(found.IsOk());
    EXPECT_EQ(found.GetSize(), wxSize(32, 32));

    // Without a size there is nothing to build a placeholder from, so the bitmap stays invalid.
    EXPECT_FALSE(GUI::loadDataBitmap("icons/22x22/missing.png").IsOk());
    const wxBitmap placeholder = GUI::loadDataBitmap("icons/22x22/missing.png", wxSize(22, 22));
    ASSERT_TRUE(placeholder.IsOk());
    EXPECT_EQ(placeholder.GetSize(), wxSize(22, 22));
    const wxImage pixels = placeholder.ConvertToImage();
    ASSERT_TRUE(pixels.HasAlpha());
    EXPECT_EQ(pixels.GetAlpha(0, 0), wxIMAGE_ALPHA_TRANSPARENT);
    EXPECT_EQ(pixels.GetAlpha(21, 21), wxIMAGE_ALPHA_TRANSPARENT);
    EXPECT_TRUE(log.contains("icons/22x22/missing.png"));
}

TEST_F(IconTreeFixture, LoadDataAnimation_ReportsAMissingOrUnreadableFile)
{
    buildTree();
    // The first file does not exist and the second exists but is no animation; both must be
    // reported in the same way.
    for (const char* path : {"animations/none.gif", "icons/22x22/broken.png"}) {
        SCOPED_TRACE(path);
        LogCollector log;
        EXPECT_FALSE(GUI::loadDataAnimation(path).IsOk());
        EXPECT_TRUE(log.contains(wxString("Could not load the picture ") + root + "/" + path));
    }
}

TEST(IconLoader, ParseIconSizeDirName_AcceptsOnlyEqualHalves)
{
    struct Row
    {
        const char* name;
        unsigned expected;
    };
    // The halves must be the same text, made of digits: "022x022" gives 22, but "022x22" gives 0,
    // and so does "axa" despite its equal halves. As 0 means "no size folder", "0x0" is refused
    // too.
    const Row rows[] = {
        {"22x22", 22}, {"16x16", 16}, {"1x1", 1},   {"128x128", 128}, {"022x022", 22}, {"64x48", 0},
        {"022x22", 0}, {"x", 0},      {"icons", 0}, {"0x0", 0},       {"22X22", 0},    {"axa", 0},
        {"", 0},       {"22x", 0},    {"2x22", 0},  {"-1x-1", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GUI::parseIconSizeDirName(row.name), row.expected);
    }
}

} // namespace
