// Handing a file to the desktop's mail launcher: a fake "xdg-email" first on
// PATH records what it was given.

#include "GUI/publish/PIOEmailSending.h"

#include "GUI/publish/FakeMailLauncher.h"
#include "GUI/publish/PIOMailState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using GUI::PIOMailState;
using GUI::sendFileByMail;

namespace
{

/// Waits (at most ten seconds) until the state's one launcher has ended and
/// returns its code, or -1.
int waitForLauncher(PIOMailState& state)
{
    // The steady clock does not jump when the system time is changed, so the limit holds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        const std::vector<int> codes = state.collectEnded();
        // Each test starts at most one launcher per state, so the first code is the one wanted.
        // With several launchers the other codes of this batch would be lost.
        if (!codes.empty())
            return codes.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // No result code expected in these tests is negative, so a timeout can't pass for a result.
    return -1;
}

bool exists(const std::string& path)
{
    // Works for files and folders alike; the first test asks about both.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

/// Sets TMPDIR for the test's life.
class TemporaryFolderVariable
{
public:
    explicit TemporaryFolderVariable(const std::string& value)
    {
        const char* old = std::getenv("TMPDIR");
        // Remembers unset apart from empty, since the destructor must remove the variable in the
        // first case and put back an empty text in the second.
        hadValue = old != nullptr;
        saved = old ? old : "";
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~TemporaryFolderVariable()
    {
        if (hadValue)
            ::setenv("TMPDIR", saved.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    bool hadValue;
    std::string saved;
};

} // namespace

TEST(PIOEmailSending, AwkwardFileName_ArrivesAsOneArgumentWithItsBytes)
{
    FakeMailLauncher launcher;
    // The length is passed because the text holds zero bytes; without it the string would end
    // after the first two bytes. 3 + 13 + 2 makes 18.
    const std::string bytes("\xff\xd8\x00 photo bytes \x00\x01", 18);
    // A shell would split this name at its blanks, end the command at the semicolon and run $(x),
    // and a program could take the leading dash for an option.
    const std::string name = "-my \"summer\"; 'photo' $(x).jpg";
    // Declared outside the block so that the path can still be looked up once the state is gone.
    std::string attachmentPath;
    {
        PIOMailState state;
        ASSERT_EQ(sendFileByMail("/home/someone/pictures/" + name, state, bytes.data(),
                                 static_cast<std::int64_t>(bytes.size())),
                  0);
        // The script exits after it has written both records, so they may be read only from here
        // on.
        ASSERT_EQ(waitForLauncher(state), 0);

        const std::vector<std::string> arguments = launcher.arguments();
        ASSERT_EQ(arguments.size(), 2u);
        EXPECT_EQ(arguments[0], "--attach");
        attachmentPath = arguments[1];
        // Only the base name is used, in a private folder of its own.
        ASSERT_GT(attachmentPath.size(), name.size());
        // The slash is part of the comparison, so the whole last path component must equal the
        // name. The size check above keeps the subtraction from wrapping below zero.
        EXPECT_EQ(attachmentPath.substr(attachmentPath.size() - name.size() - 1), "/" + name);
        EXPECT_EQ(attachmentPath.find("pictures"), std::string::npos);
        EXPECT_EQ(attachmentPath.front(), '/');
        EXPECT_EQ(launcher.attachment(), bytes);

        struct stat folder;
        ASSERT_EQ(::stat(attachmentPath.substr(0, attachmentPath.rfind('/')).c_str(), &folder), 0);
        // The mask drops the file type bits from st_mode and leaves the permissions: full access
        // for the owner, none for others.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        // The mail client may read the file long after the launcher ended.
        EXPECT_TRUE(exists(attachmentPath));
    }
    // The state owns the attachment: its destruction at the end of the block removes the file and
    // the private folder.
    EXPECT_FALSE(exists(attachmentPath));
    EXPECT_FALSE(exists(attachmentPath.substr(0, attachmentPath.rfind('/'))));
}

TEST(PIOEmailSending, LauncherExitStatus_MapsToResultCodes)
{
    const struct
    {
        int status;
        int code;
    } rows[] = {{0, 0}, {1, 201}, {2, 107}, {3, 101}, {4, 204}, {5, 107}};
    FakeMailLauncher launcher;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        launcher.setExitStatus(row.status);
        PIOMailState state;
        // 0 says that the launcher was started. Its own failure comes later, through the state, as
        // the mapped code: exit status 3 gives 101, for example.
        ASSERT_EQ(sendFileByMail("photo.jpg", state, "x", 1), 0);
        EXPECT_EQ(waitForLauncher(state), row.code);
        EXPECT_FALSE(state.hasRunningLaunchers());
    }
}

TEST(PIOEmailSending, MissingLauncher_Is100AndLeavesNoFile)
{
    FakeMailLauncher launcher;
    launcher.hideLauncher();
    char pattern[] = "/tmp/lumaret-mail-test-XXXXXX";
    // A folder of its own makes leftovers visible, because the rmdir at the end fails unless the
    // folder is empty.
    const std::string folder = ::mkdtemp(pattern);
    {
        TemporaryFolderVariable tmp(folder);
        PIOMailState state;
        // Here the failure is the return value itself, and the state has no launcher to wait for.
        EXPECT_EQ(sendFileByMail("photo.jpg", state, "x", 1), 100);
        EXPECT_FALSE(state.hasRunningLaunchers());
    }
    // The attachment's folder went with the failure.
    EXPECT_EQ(::rmdir(folder.c_str()), 0);
}

TEST(PIOEmailSending, UnusableInput_RefusedWithItsCode)
{
    FakeMailLauncher launcher;
    char pattern[] = "/tmp/lumaret-mail-test-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const struct
    {
        const char* name;
        std::string fileName;
        const char* data;
        std::int64_t length;
        std::string temporaryFolder;
        int code;
    } rows[] = {
        {"empty name", "", "x", 1, folder, 102},
        {"name ending in a slash", "pictures/", "x", 1, folder, 102},
        {"base name over 255 bytes", std::string(256, 'a') + ".jpg", "x", 1, folder, 102},
        {"no data", "photo.jpg", nullptr, 1, folder, 106},
        {"length 0", "photo.jpg", "x", 0, folder, 106},
        {"negative length", "photo.jpg", "x", -5, folder, 106},
        {"folder and name too long", std::string(200, 'a') + ".jpg", "x", 1, "/" + std::string(3890, 'f'), 103},
        {"temporary folder too long", "photo.jpg", "x", 1, "/" + std::string(4100, 'f'), 105},
        {"temporary folder missing", "photo.jpg", "x", 1, folder + "/missing", 107},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolderVariable tmp(row.temporaryFolder);
        PIOMailState state;
        EXPECT_EQ(sendFileByMail(row.fileName, state, row.data, row.length), row.code);
        EXPECT_FALSE(state.hasRunningLaunchers());
    }
    // Nothing was left behind in the temporary folder.
    EXPECT_EQ(::rmdir(folder.c_str()), 0);
}

TEST(PIOEmailSending, WideImage_ScaledTo500Wide)
{
    const struct
    {
        // Heights are rounded up: 1080 * 500 / 1920 = 281.25 becomes 282, and 3 * 500 / 65500 =
        // 0.02 becomes 1, so no picture ends with height 0.
        unsigned width, height, newWidth, newHeight;
    } rows[] = {{2000, 1500, 500, 375}, {501, 3, 500, 3},     {1000, 333, 500, 167},
                {1920, 1080, 500, 282}, {594, 400, 500, 337}, {65500, 3, 500, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        const GUI::EmailScale scale = GUI::emailScaleFor(row.width, row.height);
        EXPECT_EQ(scale.width, row.newWidth);
        EXPECT_EQ(scale.height, row.newHeight);
        EXPECT_GE(scale.factor * row.width, row.newWidth - 1e-9);
        // The factor must fill the rounded-up height as well, so it can exceed 500 / width: 1920 x
        // 1080 needs 282 / 1080 = 0.2611, not 500 / 1920 = 0.2604. The 1e-9 allows for rounding in
        // doubles.
        EXPECT_GE(scale.factor * row.height, row.newHeight - 1e-9);
    }
}

TEST(PIOEmailSending, EveryWidthAbove500_GivesExactly500)
{
    // Widths for which 500 / width, multiplied back, lands above 500 in
    // doubles are common (about one in eight).
    for (unsigned width = 501; width <= 65500; ++width) {
        // A square puts both sides at risk: a product just above 500 would be rounded up to 501.
        // ASSERT stops at the first bad width instead of reporting thousands.
        const GUI::EmailScale scale = GUI::emailScaleFor(width, width);
        ASSERT_EQ(scale.width, 500u) << width;
        ASSERT_EQ(scale.height, 500u) << width;
    }
}
