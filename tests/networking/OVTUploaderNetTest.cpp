/*
 * Drives the uploader against small HTTP servers inside the test process and checks what goes over
 * the wire, how replies and redirects become results, and how cancelling ends an upload. A test
 * starts uploadFile, which returns at once; the uploader's worker sends the chunks and calls the
 * listener, and waitForFinished holds the test thread until the end is reported. Results, texts
 * and URLs are read after that wait, since the worker may still be changing them before it. The
 * numeric results are libcurl's codes: 0 for success, 22 for a refused reply, 28 for a time-out,
 * 42 for an abort.
 */
#include "networking/OVTUploader.h"

#include "LocalHTTPServer.h"
#include "RecordingListener.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using Networking::CURLConnection;
using Networking::OVTUploader;

namespace
{

const char* const kKey = "0123456789abcdef0123456789abcdef";
// The stored name differs from the photo.jpg the tests send, so a chunk or getter that uses the
// wrong one of the two names shows.
const char* const kAccepted = R"({"files":[{"name":"stored.jpg","url":"https://files.example/stored.jpg"}]})";

// Bytes that differ from chunk to chunk, so a chunk sent from the wrong
// offset shows.
std::string patternedFile(std::size_t size)
{
    std::string file(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The letter changes every 4096 bytes and comes round again after 26 * 4096 = 106496. The
        // second chunk starts at 524288, which is block 128, and 128 % 26 = 24, so it begins with
        // 'y' where the first begins with 'a'.
        file[i] = static_cast<char>('a' + (i / 4096) % 26);
    }
    return file;
}

// An uploader that tells the listeners' callbacks (on its worker) whether
// the progress report they answer comes from inside libcurl's transfer of a
// chunk or from the uploader's own report at the end of a chunk.
class ReportSourceUploader : public OVTUploader
{
public:
    explicit ReportSourceUploader(const std::string& endpoint) : OVTUploader(kKey, "Lumaret/1.9 (Linux 6.1)", endpoint)
    {}
    // The worker calls the onProgress override and writes inTransfer. It has to stop here, while
    // this part of the object still exists; by the time the base destructor runs, both are gone.
    ~ReportSourceUploader() override { stopWorker(); }

    int onProgress(std::int64_t downloadTotal, std::int64_t downloadDone, std::int64_t uploadTotal,
                   std::int64_t uploadDone) override
    {
        // The base implementation asks the listeners, so the flag has to be up before that call
        // and down after it. A listener asked from anywhere else finds it false. The answer goes
        // back to libcurl unchanged, because a nonzero one aborts the transfer.
        inTransfer = true;
        const int answer = OVTUploader::onProgress(downloadTotal, downloadDone, uploadTotal, uploadDone);
        inTransfer = false;
        return answer;
    }

    // Meant to be called from a listener's answer, which runs on the worker just as onProgress
    // does; that is why the flag needs no lock.
    bool isTransferReport() const { return inTransfer; }

private:
    bool inTransfer = false; // worker only
};

struct UploaderFixture : ::testing::Test
{
    explicit UploaderFixture() = default;

    // Call this once the server exists, as its URL carries the address to send to. The listener is
    // added before any upload starts, so no report is missed.
    void makeUploader(const LocalHTTPServer& server)
    {
        uploader = std::make_unique<OVTUploader>(kKey, "Lumaret/1.9 (Linux 6.1)", server.url("/UploadNow"));
        uploader->addListener(&listener);
    }

    // Declared before the uploader so that it is destroyed after it: members go in reverse order,
    // and the uploader holds a pointer to this listener until its own end.
    RecordingListener listener;
    std::unique_ptr<OVTUploader> uploader;
};

TEST(OVTUploaderEndpoint, IsHTTPSOnTheServiceHost)
{
    EXPECT_EQ(OVTUploader::uploadEndpoint("upload.example.org"), "https://upload.example.org/UploadNow");
}

TEST_F(UploaderFixture, File_IsSentInChunksWithRangesKeyAndName)
{
    // One row is one upload. The two vectors run in parallel with one entry per expected request,
    // so the size of ranges is also the number of requests the server must have seen.
    struct Row
    {
        const char* name;
        std::size_t size;
        std::vector<std::string> ranges; // empty text: no range header
        std::vector<std::size_t> chunkBytes;
    };
    // The sizes sit on and around the chunk size of 524288 bytes. Range ends are inclusive, so
    // 1048576 bytes end at 1048575, and one byte over a chunk gives a last range whose start and
    // end are both 524288. A file that fits in one chunk carries no range at all.
    const Row rows[] = {
        {"one chunk", 1000, {""}, {1000}},
        {"exactly one chunk", 524288, {""}, {524288}},
        {"two full chunks", 1048576, {"bytes 0-524287/1048576", "bytes 524288-1048575/1048576"}, {524288, 524288}},
        {"one byte over", 524289, {"bytes 0-524287/524289", "bytes 524288-524288/524289"}, {524288, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Server, listener and uploader are made in this order in each pass, so the uploader goes
        // first at the end of it and its worker never outlives what it talks to.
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
            // Searched for rather than compared, because the header also carries the form's
            // boundary, which is not known here.
            EXPECT_NE(request.header("Content-Type").find("multipart/form-data"), std::string::npos);
            EXPECT_EQ(request.header("Content-Range"), row.ranges[i]);
            // The blank line before the key and the line break after it are part of the search, so
            // a longer or shortened key would not match.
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
            // The chunk must fill the whole part, from the blank line after its headers to the
            // next boundary. A byte too many or too few at either end fails, and so does a chunk
            // cut from the wrong offset.
            EXPECT_NE(request.body.find("\r\n\r\n" + chunk + "\r\n--"), std::string::npos);
            offset += row.chunkBytes[i];
        }
        const auto progress = rowListener.progressHeard();
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().uploadDone, progress.back().uploadTotal) << "the last report is complete";
        // A lower bound and not an exact figure: the total may also count the bytes of the form
        // around the file.
        EXPECT_GE(progress.back().uploadTotal, static_cast<std::int64_t>(row.size));
        // Figures for the whole file: one total throughout the upload once
        // known, the amount sent never falling back or passing it.
        std::int64_t sent = 0;
        for (const auto& p : progress) {
            // A total of 0 means the size is not known yet. Such reports are passed over, as they
            // would break the comparison with the final total.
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
    // The upload accepted below must still be running when the second uploadFile and the cancel
    // arrive, or neither would be tested on a busy uploader.
    makeUploader(server);
    const std::string file = patternedFile(100);
    // Missing data and a length of zero are both turned down before anything starts. The uploader
    // stays free afterwards, which the accepted call below proves.
    EXPECT_FALSE(uploader->uploadFile(nullptr, 100, "photo.jpg", ""));
    EXPECT_FALSE(uploader->uploadFile(file.data(), 0, "photo.jpg", ""));

    ASSERT_TRUE(uploader->uploadFile(file.data(), file.size(), "photo.jpg", ""));
    EXPECT_FALSE(uploader->uploadFile(file.data(), file.size(), "other.jpg", "")) << "busy";
    // Waits up to 500 * 10 ms = 5 s for the request to reach the server. Cancelling earlier could
    // end the upload before anything was sent, and the count of one request below would not hold.
    for (int i = 0; i < 500 && server.requests().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(uploader->cancel());
    // A single entry also shows that the three refused calls reported no end of their own.
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{42});
    EXPECT_EQ(server.requests().size(), 1u);
    // The call refused as busy must not have replaced the name of the file under way.
    EXPECT_EQ(server.requests()[0].body.find("other.jpg"), std::string::npos);
}

TEST_F(UploaderFixture, Replies_AcceptedOrRefusedWithTheirText)
{
    const char* const kInvalid = "Invalid response from the server.";
    // The reply as the server sends it, followed by what the uploader must make of it once the
    // transfer itself has gone through.
    struct Row
    {
        const char* name;
        int status;
        std::string reply;
        int result;
        const char* text;
        long reportedStatus; // a success status whose reply refuses counts as 400
    };
    // An error text from the service is passed on word for word, whether it stands at the root or
    // beside the file; a reply that makes no sense gets the fixed text. An error status from the
    // server is kept, so "Disk full" stays 500, while "Upload quota exceeded" arrived with 200 and
    // is reported as 400. Null errors count as none. A url must be text with an http or https
    // address, a host and no control characters such as NUL or a line break.
    const Row rows[] = {
        {"accepted", 200, kAccepted, 0, "No error", 200},
        {"null errors beside the file", 200,
         R"({"error":null,"files":[{"error":null,"name":"stored.jpg","url":"https://files.example/stored.jpg"}]})", 0,
         "No error", 200},
        {"root error", 200, R"({"error":"Upload quota exceeded"})", 22, "Upload quota exceeded", 400},
        {"root error with an error status", 500, R"({"error":"Disk full"})", 22, "Disk full", 500},
        {"HTML error page", 500, "<html><h1>Internal Server Error</h1></html>", 22, kInvalid, 500},
        {"file error", 200, R"({"files":[{"error":"File is too big"}]})", 22, "File is too big", 400},
        {"empty files", 200, R"({"files":[]})", 22, kInvalid, 400},
        {"empty reply", 200, "", 22, kInvalid, 400},
        {"not JSON", 200, "<html>Gateway</html>", 22, kInvalid, 400},
        {"root not an object", 200, "[1,2]", 22, kInvalid, 400},
        {"files not an array", 200, R"({"files":{"name":"a","url":"b"}})", 22, kInvalid, 400},
        {"no url", 200, R"({"files":[{"name":"a"}]})", 22, kInvalid, 400},
        {"error of the wrong type", 200, R"({"error":{"code":5}})", 22, kInvalid, 400},
        {"error as a number", 200, R"({"error":5})", 22, kInvalid, 400},
        {"name and url not texts", 200, R"({"files":[{"name":true,"url":false}]})", 22, kInvalid, 400},
        {"number as name", 200, R"({"files":[{"name":7,"url":"https://files.example/7"}]})", 22, kInvalid, 400},
        {"url with a NUL", 200, R"({"files":[{"name":"a.jpg","url":"https://files.example/a\u0000.jpg"}]})", 22,
         kInvalid, 400},
        {"url with a line break", 200, R"({"files":[{"name":"a.jpg","url":"https://files.example/a\n.jpg"}]})", 22,
         kInvalid, 400},
        {"url not a web address", 200, R"({"files":[{"name":"a.jpg","url":"ftp://files.example/a.jpg"}]})", 22,
         kInvalid, 400},
        {"url without a host", 200, R"({"files":[{"name":"a.jpg","url":"https://"}]})", 22, kInvalid, 400},
        {"name with a NUL", 200, R"({"files":[{"name":"a\u0000.jpg","url":"https://files.example/a.jpg"}]})", 22,
         kInvalid, 400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string reply = row.reply;
        // The handler holds references to row and reply and runs on the server's thread. Both
        // outlive the server, which is destroyed at the end of each pass.
        LocalHTTPServer server([&](const TestHTTPRequest&) { return TestHTTPReply{row.status, reply, 0}; });
        RecordingListener rowListener;
        OVTUploader rowUploader(kKey, "Lumaret/1.9 (Linux 6.1)", server.url("/UploadNow"));
        rowUploader.addListener(&rowListener);
        const std::string file = patternedFile(100);

        ASSERT_TRUE(rowUploader.uploadFile(file.data(), file.size(), "photo.jpg", "image/jpeg"));
        EXPECT_EQ(rowListener.waitForFinished(), std::vector<int>{row.result});
        EXPECT_EQ(rowUploader.getResultCode(), row.result);
        EXPECT_EQ(rowUploader.getErrorString(), row.text);
        EXPECT_EQ(rowUploader.getHTTPStatus(), row.reportedStatus);
        // Some refused replies do contain a url, such as the ftp one; none of it may reach the
        // caller.
        if (row.result != 0) {
            EXPECT_EQ(rowUploader.getResultURL(), "");
        } else {
            EXPECT_EQ(rowUploader.getResultURL(), "https://files.example/stored.jpg");
        }
    }
}

TEST_F(UploaderFixture, TimeOut_HalvesChunkSizeDownToMinimum)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 2000}; });
    makeUploader(server);
    // Set once on the uploader's own handle while no transfer is running; all four uploads below
    // depend on it staying in force.
    curl_easy_setopt(uploader->getHandle(), CURLOPT_TIMEOUT_MS, 150L);
    // At 100 bytes the file fits in one chunk whatever the chunk size, so the halving can only
    // come from the time-outs and not from the file's length.
    const std::string file = patternedFile(100);
    // From 524288 each time-out halves the size: 262144, 131072, 65536. The fourth leaves it at
    // 65536, the minimum.
    const std::uint64_t expected[] = {262144, 131072, 65536, 65536};
    EXPECT_EQ(uploader->getChunkSize(), 524288u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(uploader->uploadFile(file.data(), file.size(), "photo.jpg", ""));
        // Results pile up in the listener, so pass i waits for i + 1 of them and looks at the
        // newest. The new chunk size must be in place by the time the end is reported, as it is
        // read straight afterwards.
        ASSERT_EQ(listener.waitForFinished(i + 1).back(), 28);
        EXPECT_EQ(uploader->getChunkSize(), expected[i]);
    }
}

TEST(OVTUploaderEndOfChunk, ListenerRefusingEndOfChunk_AbortsWithMessage)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 0}; });
    RecordingListener listener;
    ReportSourceUploader uploader(server.url("/UploadNow"));
    uploader.addListener(&listener);
    // Answers true during a transfer and false to the report made at the end of a chunk, so only
    // that second kind of refusal can abort here. The file is two chunks long, which leaves one
    // that must not be sent.
    listener.answer = [&](const RecordingListener::Progress&) { return uploader.isTransferReport(); };
    const std::string file = patternedFile(1048576);

    ASSERT_TRUE(uploader.uploadFile(file.data(), file.size(), "photo.jpg", ""));
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{42});
    EXPECT_EQ(uploader.getErrorString(), "Upload aborted.");
    EXPECT_EQ(server.requests().size(), 1u) << "the second chunk was not sent";
}

TEST(OVTUploaderEndOfChunk, CancelBetweenChunks_IsAcceptedAndEndsTheUpload)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 0}; });
    RecordingListener listener;
    ReportSourceUploader uploader(server.url("/UploadNow"));
    uploader.addListener(&listener);
    std::vector<bool> cancels; // on the worker only, read after the end
    // Cancels from inside the callback, on the worker itself, so cancel must not wait for the
    // worker to finish. The answer stays true so that the cancel alone, and not a refusing
    // listener, ends the upload.
    listener.answer = [&](const RecordingListener::Progress&) {
        if (!uploader.isTransferReport()) {
            cancels.push_back(uploader.cancel());
        }
        return true;
    };
    const std::string file = patternedFile(3 * 524288);

    ASSERT_TRUE(uploader.uploadFile(file.data(), file.size(), "photo.jpg", ""));
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{42});
    // One entry means there was just one end-of-chunk report: no later chunk got as far as its
    // own.
    EXPECT_EQ(cancels, std::vector<bool>{true}) << "the first chunk's end takes the cancel";
    EXPECT_EQ(uploader.getErrorString(), "Upload aborted.");
    EXPECT_EQ(uploader.getResultURL(), "");
    EXPECT_FALSE(uploader.isBusy());
    EXPECT_EQ(server.requests().size(), 1u) << "no chunk after the cancel";
    EXPECT_EQ(listener.finishedHeard().size(), 1u);
}

// The name between filename=" and the next quote in a chunk's form.
std::string sentFileName(const TestHTTPRequest& request)
{
    const std::string key = "filename=\"";
    const std::size_t begin = request.body.find(key);
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = request.body.find('"', begin + key.size());
    // For filename="trial7.jpg" this gives trial7.jpg. If the closing quote is missing, end is
    // npos and the count becomes so large that substr takes the rest of the body.
    return request.body.substr(begin + key.size(), end - begin - key.size());
}

// Chunks received, by the file name they carried; filled on the server's
// thread.
class ChunkTally
{
public:
    void add(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A name seen for the first time starts from zero, because the map creates the entry.
        ++counts[name];
    }
    std::size_t count(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Uses find because operator[] would insert the name, which a const method cannot do. A
        // name that was never sent counts as 0.
        const auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }

private:
    // Mutable so that count can lock it while staying const; the server's thread adds while the
    // test thread reads.
    mutable std::mutex mutex;
    std::map<std::string, std::size_t> counts;
};

TEST(OVTUploaderCancel, CancelDuringChunkedUpload_EndsOnceAndSendsNoLaterChunk)
{
    // Each chunk is stored under the name it came with, so every request
    // tells which trial sent it.
    ChunkTally tally;
    LocalHTTPServer server([&](const TestHTTPRequest& r) {
        const std::string name = sentFileName(r);
        tally.add(name);
        // Later chunks go out under the name the service returned, so echoing the incoming name
        // keeps all three chunks of a trial under one entry in the tally.
        return TestHTTPReply{
            200, R"({"files":[{"name":")" + name + R"(","url":"https://files.example/)" + name + R"("}]})", 0};
    });
    // Up to 402 uploads of 1.5 MiB pass through this server, some 600 MiB in all. The tally
    // therefore takes the name inside the handler and nothing below reads a stored body.
    server.keepBodies(false);
    RecordingListener listener;
    OVTUploader uploader(kKey, "Lumaret/1.9 (Linux 6.1)", server.url("/UploadNow"));
    uploader.addListener(&listener);
    const std::string file = patternedFile(3 * 524288); // three chunks
    const std::size_t kChunks = 3;

    // One whole upload gives the time the cancels are spread over.
    const auto calibrationBegin = std::chrono::steady_clock::now();
    ASSERT_TRUE(uploader.uploadFile(file.data(), file.size(), "calibration.jpg", ""));
    ASSERT_EQ(listener.waitForFinished(1), std::vector<int>{0});
    const auto wholeUpload =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - calibrationBegin);

    // What is known of a trial when it ends. The final count of its chunks is compared only after
    // the closing upload, when no late one can still turn up.
    struct Trial
    {
        std::string name;
        bool accepted;
        std::size_t chunksSeenAfterCancel;
    };
    std::vector<Trial> trials;
    std::size_t acceptedCount = 0;
    // Checked between trials, so a slow machine runs fewer of them instead of running for much
    // longer.
    const auto budgetEnd = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (int i = 0; i < 400 && std::chrono::steady_clock::now() < budgetEnd; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "trial" + std::to_string(i) + ".jpg";
        // From at once to a little past the whole upload.
        const auto delay = wholeUpload * (i % 41) / 32;
        ASSERT_TRUE(uploader.uploadFile(file.data(), file.size(), name, ""));
        if (delay.count() > 0) {
            std::this_thread::sleep_for(delay);
        }
        const bool accepted = uploader.cancel();
        // Read after cancel has returned and before waiting for the end. Taken earlier, the figure
        // could miss chunks that arrived before the cancel and make the limit of one more chunk
        // too strict.
        const std::size_t seen = tally.count(name);
        // Counts the calibration, the trials already recorded and this one: with 5 recorded, 7
        // ends are due. The wait can run out and return fewer, hence the size check before back()
        // is used.
        const std::vector<int> results = listener.waitForFinished(trials.size() + 2);
        ASSERT_EQ(results.size(), trials.size() + 2) << "the upload ended";
        if (accepted) {
            ++acceptedCount;
            EXPECT_EQ(results.back(), 42) << "an accepted cancel ends the upload";
            EXPECT_EQ(uploader.getResultURL(), "");
        } else {
            // Refused only once the end is being reported: the server had
            // every chunk before the cancel was made.
            EXPECT_EQ(seen, kChunks);
            EXPECT_EQ(results.back(), 0);
        }
        trials.push_back({name, accepted, seen});
    }
    // A chunk in flight when the cancel came may still arrive; none after it.
    // The server takes one connection at a time, in the order they were
    // made: once a whole upload begun after the trials has been answered,
    // every chunk of theirs that was sent has been counted, and every end
    // they could report has been heard (the worker reports in order).
    ASSERT_TRUE(uploader.uploadFile(file.data(), file.size(), "closing.jpg", ""));
    const std::vector<int> results = listener.waitForFinished(trials.size() + 2);
    ASSERT_EQ(results.size(), trials.size() + 2);
    EXPECT_EQ(results.back(), 0);
    EXPECT_EQ(tally.count("closing.jpg"), kChunks);
    EXPECT_EQ(listener.finishedHeard().size(), trials.size() + 2) << "one end per upload, no more";
    for (const Trial& trial : trials) {
        SCOPED_TRACE(trial.name);
        const std::size_t sent = tally.count(trial.name);
        if (trial.accepted) {
            // If one chunk had been counted when the cancel returned, a second may have been on
            // its way, but a third would have been started after the cancel.
            EXPECT_LE(sent, trial.chunksSeenAfterCancel + 1);
        } else {
            EXPECT_EQ(sent, kChunks);
        }
    }
    // Without one accepted cancel the limits above would have tested nothing.
    EXPECT_GT(acceptedCount, 0u);
    std::printf("cancel race: %zu trials, %zu cancels accepted, whole upload %lld us\n", trials.size(), acceptedCount,
                static_cast<long long>(wholeUpload.count()));
}

TEST_F(UploaderFixture, RedirectToPlainHTTP_RefusedBeforeTheKeyLeaves)
{
    // The peer would accept anything: the upload must not reach it.
    LocalHTTPServer peer([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 0}; });
    const std::string peerURL = peer.url("/UploadNow");
    // Covers the statuses after which a client may turn a POST into a GET (301, 302, 303) and
    // those that keep method and body (307, 308). None may lead from here to a plain HTTP address.
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        LocalHTTPServer server([&](const TestHTTPRequest&) {
            TestHTTPReply reply{status, "", 0};
            reply.location = peerURL;
            return reply;
        });
        RecordingListener rowListener;
        OVTUploader rowUploader(kKey, "Lumaret/1.9 (Linux 6.1)", server.url("/UploadNow"));
        rowUploader.addListener(&rowListener);
        const std::string file = patternedFile(100);

        ASSERT_TRUE(rowUploader.uploadFile(file.data(), file.size(), "photo.jpg", ""));
        const std::vector<int> results = rowListener.waitForFinished();
        ASSERT_EQ(results.size(), 1u);
        // Only failure is required; which code it carries is left open.
        EXPECT_NE(results[0], 0);
        EXPECT_EQ(rowUploader.getResultURL(), "");
    }
    // Counts connections and not requests, so even connecting without sending would fail. The peer
    // outlives the loop, and the figure covers all five statuses.
    EXPECT_EQ(peer.connectionsAccepted(), 0u);
}

TEST_F(UploaderFixture, RedirectToHTTPS_IsFollowed)
{
    // The peer speaks plain HTTP, so the TLS handshake the uploader starts
    // there fails; what counts is that it went there, and in TLS.
    LocalHTTPServer peer([](const TestHTTPRequest&) { return TestHTTPReply{200, kAccepted, 0}; });
    std::string peerURL = peer.url("/UploadNow");
    // Replaces the four letters of "http" and leaves host, port and path as they were, so the
    // redirect leads to the same peer by TLS.
    peerURL.replace(0, 4, "https");
    LocalHTTPServer server([&](const TestHTTPRequest&) {
        TestHTTPReply reply{307, "", 0};
        reply.location = peerURL;
        return reply;
    });
    makeUploader(server);
    ASSERT_TRUE(uploader->setTransferLimits({1000, 1, 60, 5000}));
    const std::string file = patternedFile(100);

    ASSERT_TRUE(uploader->uploadFile(file.data(), file.size(), "photo.jpg", ""));
    const std::vector<int> results = listener.waitForFinished();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0], 0);
    // The peer's thread may take up the connection after the client gave up.
    for (int i = 0; i < 500 && peer.connectionsAccepted() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exactly one connection: the redirect was followed, and the failed handshake was not tried
    // again.
    EXPECT_EQ(peer.connectionsAccepted(), 1u);
    EXPECT_TRUE(peer.requests().empty()) << "nothing readable in clear text";
}

TEST_F(UploaderFixture, FinalRedirectWithoutAddress_IsNoSuccess)
{
    // A redirect status with nowhere to go, carrying what would read as an
    // acceptance: no server took the file.
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{302, kAccepted, 0}; });
    makeUploader(server);
    const std::string file = patternedFile(100);

    ASSERT_TRUE(uploader->uploadFile(file.data(), file.size(), "photo.jpg", ""));
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{22});
    EXPECT_EQ(uploader->getHTTPStatus(), 302);
    EXPECT_EQ(uploader->getErrorString(), "Server returned 302.");
    EXPECT_EQ(uploader->getResultURL(), "");
}
} // namespace
