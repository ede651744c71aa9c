/*
 * Checks how the text of a service reply is read, with no server or transfer: readReply is static
 * and takes the text alone. A table fixes the outcome for known replies, and the stored fuzz
 * inputs then go through the same call to show that each ends in a consistent answer.
 */
#include "networking/OVTUploader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Networking::OVTUploader;

TEST(OVTUploader, ReadReplyTellsAcceptedFromRefusedFromInvalid)
{
    // The two flags give three outcomes: accepted with a name and url, invalid with nothing else
    // filled in, or neither, which is a refusal whose text is in message.
    struct Row
    {
        const char* name;
        std::string text;
        bool accepted, invalid;
        std::string fileName, url, message;
    };
    const Row rows[] = {
        {"accepted", R"({"files":[{"name":"a.jpg","url":"https://host/a.jpg"}]})", true, false, "a.jpg",
         "https://host/a.jpg", ""},
        {"the service's error", R"({"error":"Invalid key"})", false, false, "", "", "Invalid key"},
        {"the file's error", R"({"files":[{"name":"a.jpg","error":"Too large"}]})", false, false, "", "", "Too large"},
        {"named without an address", R"({"files":[{"name":"a.jpg"}]})", false, true, "", "", ""},
        {"no files", R"({"files":[]})", false, true, "", "", ""},
        {"an error that is no text", R"({"error":{"code":5}})", false, true, "", "", ""},
        {"an address that is no text", R"({"files":[{"name":"a.jpg","url":["x"]}]})", false, true, "", "", ""},
        {"not JSON", "<html>502</html>", false, true, "", "", ""},
        {"empty", "", false, true, "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const OVTUploader::Reply reply = OVTUploader::readReply(row.text);
        EXPECT_EQ(reply.accepted, row.accepted);
        EXPECT_EQ(reply.invalid, row.invalid);
        EXPECT_EQ(reply.fileName, row.fileName);
        EXPECT_EQ(reply.url, row.url);
        EXPECT_EQ(reply.message, row.message);
    }
}

TEST(OVTUploader, EveryFuzzSeedAndPastFailureEndsInAReply)
{
    // Tests run in the repository's top folder.
    std::vector<std::filesystem::path> files;
    // A missing folder makes directory_iterator throw, which fails the test instead of passing it
    // with no inputs.
    for (const char* folder : {"fuzz/seeds/upload-reply", "fuzz/regressions/upload-reply"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes each run go through the files in the same
    // order.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u);
    int accepted = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        // Binary mode keeps the bytes as stored, including line ends and NULs.
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const OVTUploader::Reply reply = OVTUploader::readReply(text);
        EXPECT_FALSE(reply.accepted && reply.invalid);
        accepted += reply.accepted ? 1 : 0;
    }
    EXPECT_EQ(accepted, 1); // the one well-formed success among the seeds
}
} // namespace
