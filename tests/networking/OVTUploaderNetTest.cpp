#include "networking/OVTUploader.h"

#include "LocalHTTPServer.h"
#include "RecordingListener.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using Networking::CURLConnection;
using Networking::OVTUploader;

namespace {

const char* const kKey = "0123456789abcdef0123456789abcdef";
const char* const kAccepted = R"({"files":[{"name":"stored.jpg","url":"https://files.example/stored.jpg"}]})";

// Bytes that differ from chunk to chunk, so a chunk sent from the wrong
// offset shows.
std::string patternedFile(std::size_t size)
{
    std::string file(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        file[i] = static_cast<char>('a' + (i / 4096) % 26);
    }
    return file;
}

struct UploaderFixture : ::testing::Test
{
    explicit UploaderFixture() = default;

    void makeUploader(const LocalHTTPServer& server)
    {
        uploader = std::make_unique<OVTUploader>(kKey, "Lumaret/1.9 (Linux 6.1)", server.url("/UploadNow"));
        uploader->addListener(&listener);
    }

    RecordingListener listener;
    std::unique_ptr<OVTUploader> uploader;
};

TEST(OVTUploaderEndpoint, IsHTTPSOnTheServiceHost)
{
    EXPECT_EQ(OVTUploader::uploadEndpoint("upload.example.org"), "https://upload.example.org/UploadNow");
}

TEST_F(UploaderFixture, File_IsSentInChunksWithRangesKeyAndName)
{
    struct Row
    {
        const char* name;
        std::size_t size;
        std::vector<std::string> ranges; // empty text: no range header
        std::vector<std::size_t> chunkBytes;
    };
    const Row rows[] = {
        {"one chunk", 1000, {""}, {1000}},
        {"exactly one chunk", 524288, {""}, {524288}},
        {"two full chunks", 1048576, {"bytes 0-524287/1048576", "bytes 524288-1048575/1048576"}, {524288, 524288}},
        {"one byte over", 524289, {"bytes 0-524287/524289", "bytes 524288-524288/524289"}, {524288, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 0}; });
        RecordingListener rowListener;
        OVTUploader rowUploader(kKey, "Lumaret/1.9 (Linux 6.1)", server.url("/UploadNow"));
        rowUploader.addListener(&rowListener);
        const std::string file = patternedFile(row.size);

        ASSERT_TRUE(rowUploader.uploadFile(file.data(), file.size(), "photo.jpg", "image/jpeg"));
        EXPECT_EQ(rowListener.waitForFinished(), std::vector<int>{0});
        EXPECT_EQ(rowUploader.getResultURL(), "https://files.example/stored.jpg");
        EXPECT_EQ(rowUploader.getFileName(), "stored.jpg");

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), row.ranges.size());
        std::size_t offset = 0;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE(i);
            const TestHTTPRequest& request = requests[i];
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.path, "/UploadNow");
            EXPECT_EQ(request.header("User-Agent"), "Lumaret/1.9 (Linux 6.1)");
            EXPECT_NE(request.header("Content-Type").find("multipart/form-data"), std::string::npos);
            EXPECT_EQ(request.header("Content-Range"), row.ranges[i]);
            const std::size_t keyAt = request.body.find("name=\"key\"\r\n\r\n" + std::string(kKey) + "\r\n");
            // The first chunk names the file as given, later ones by the name
            // the service stored it under.
            const std::string name = i == 0 ? "photo.jpg" : "stored.jpg";
            const std::size_t fileAt =
                request.body.find("name=\"files\"; filename=\"" + name + "\"\r\nContent-Type: image/jpeg\r\n\r\n");
            ASSERT_NE(keyAt, std::string::npos);
            ASSERT_NE(fileAt, std::string::npos);
            EXPECT_LT(keyAt, fileAt) << "the key comes first";
            const std::string chunk = file.substr(offset, row.chunkBytes[i]);
            EXPECT_NE(request.body.find("\r\n\r\n" + chunk + "\r\n--"), std::string::npos);
            offset += row.chunkBytes[i];
        }
        const auto progress = rowListener.progressHeard();
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().uploadDone, progress.back().uploadTotal) << "the last report is complete";
        EXPECT_GE(progress.back().uploadTotal, static_cast<std::int64_t>(row.size));
        // Figures for the whole file: one total throughout the upload once
        // known, the amount sent never falling back or passing it.
        std::int64_t sent = 0;
        for (const auto& p : progress) {
            if (p.uploadTotal == 0) {
                continue;
            }
            EXPECT_EQ(p.uploadTotal, progress.back().uploadTotal);
            EXPECT_GE(p.uploadDone, sent);
            EXPECT_LE(p.uploadDone, p.uploadTotal);
            sent = p.uploadDone;
        }
    }
}

TEST_F(UploaderFixture, Refusals_ChangeNothingAndSendNothing)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 3000}; });
    makeUploader(server);
    const std::string file = patternedFile(100);
    EXPECT_FALSE(uploader->uploadFile(nullptr, 100, "photo.jpg", ""));
    EXPECT_FALSE(uploader->uploadFile(file.data(), 0, "photo.jpg", ""));

    ASSERT_TRUE(uploader->uploadFile(file.data(), file.size(), "photo.jpg", ""));
    EXPECT_FALSE(uploader->uploadFile(file.data(), file.size(), "other.jpg", "")) << "busy";
    for (int i = 0; i < 500 && server.requests().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(uploader->cancel());
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{42});
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body.find("other.jpg"), std::string::npos);
}

TEST_F(UploaderFixture, Replies_AcceptedOrRefusedWithTheirText)
{
    struct Row
    {
        const char* name;
        int status;
        const char* reply;
        int result;
        const char* text;
    };
    const Row rows[] = {
        {"accepted", 200, kAccepted, 0, "No error"},
        {"root error", 200, R"({"error":"Upload quota exceeded"})", 22, "Upload quota exceeded"},
        {"root error with an error status", 500, R"({"error":"Disk full"})", 22, "Disk full"},
        {"file error", 200, R"({"files":[{"error":"File is too big"}]})", 22, "File is too big"},
        {"empty files", 200, R"({"files":[]})", 22, "Invalid response from the server."},
        {"empty reply", 200, "", 22, "Invalid response from the server."},
        {"not JSON", 200, "<html>Gateway</html>", 22, "Invalid response from the server."},
        {"root not an object", 200, "[1,2]", 22, "Invalid response from the server."},
        {"files not an array", 200, R"({"files":{"name":"a","url":"b"}})", 22, "Invalid response from the server."},
        {"no url", 200, R"({"files":[{"name":"a"}]})", 22, "Invalid response from the server."},
        {"error of the wrong type", 200, R"({"error":{"code":5}})", 22, "Invalid response from the server."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string reply = row.reply;
        LocalHTTPServer server([&](const TestHTTPRequest&) { return TestHTTPReply{row.status, reply, 0}; });
        RecordingListener rowListener;
        OVTUploader rowUploader(kKey, "Lumaret/1.9 (Linux 6.1)", server.url("/UploadNow"));
        rowUploader.addListener(&rowListener);
        const std::string file = patternedFile(100);

        ASSERT_TRUE(rowUploader.uploadFile(file.data(), file.size(), "photo.jpg", "image/jpeg"));
        EXPECT_EQ(rowListener.waitForFinished(), std::vector<int>{row.result});
        EXPECT_EQ(rowUploader.getResultCode(), row.result);
        EXPECT_EQ(rowUploader.getErrorString(), row.text);
        if (row.result != 0) {
            EXPECT_EQ(rowUploader.getHTTPStatus(), 400) << "an unreadable or refusing reply counts as 400";
            EXPECT_EQ(rowUploader.getResultURL(), "");
        }
    }
}

TEST_F(UploaderFixture, TimeOut_HalvesChunkSizeDownToMinimum)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 2000}; });
    makeUploader(server);
    curl_easy_setopt(uploader->getHandle(), CURLOPT_TIMEOUT_MS, 150L);
    const std::string file = patternedFile(100);
    const std::uint64_t expected[] = {262144, 131072, 65536, 65536};
    EXPECT_EQ(uploader->getChunkSize(), 524288u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(uploader->uploadFile(file.data(), file.size(), "photo.jpg", ""));
        ASSERT_EQ(listener.waitForFinished(i + 1).back(), 28);
        EXPECT_EQ(uploader->getChunkSize(), expected[i]);
    }
}

TEST_F(UploaderFixture, ListenerRefusingEndOfChunk_AbortsWithMessage)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 0}; });
    makeUploader(server);
    // The end-of-chunk report is the one made after the transfer, when the
    // connection is no longer busy.
    listener.answer = [this](const RecordingListener::Progress&) { return uploader->isBusy(); };
    const std::string file = patternedFile(1048576);

    ASSERT_TRUE(uploader->uploadFile(file.data(), file.size(), "photo.jpg", ""));
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{42});
    EXPECT_EQ(uploader->getErrorString(), "Upload aborted.");
    EXPECT_EQ(server.requests().size(), 1u) << "the second chunk was not sent";
}
} // namespace
