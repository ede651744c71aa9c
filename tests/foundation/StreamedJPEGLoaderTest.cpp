#include "foundation/StreamedJPEGLoader.h"

#include "foundation/ImageCPU.h"
#include "foundation/JPEGFirstLook.h"
#include "foundation/JPEGGuard.h"
#include "support/OpenWatch.h"
#include "support/ReadGate.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The row reader of the streamed JPEG road, without OpenGL: the general
// loader's pixels row by row, and nothing for the files it leaves alone.
// And the reading thread of a load, which needs no OpenGL before the reading
// has ended when the file's decoder holds its whole picture: when its rows
// come, beside the first looks of the same process.

namespace
{
using namespace ProcessingEngine;
using StreamedJPEGLoader::RowReader;
using Clock = std::chrono::steady_clock;

/// Counts the calls of a load's `beforeRead` hook, which runs on its reading
/// thread before the file is opened and then before each band of rows, and
/// lets the test wait for them.
class ReadCalls
{
public:
    /// Counts a call; `counted` runs first, under the count's lock.
    void call(const std::function<void(int earlier)>& counted)
    {
        std::lock_guard<std::mutex> lock(mutex);
        counted(calls);
        ++calls;
        changed.notify_all();
    }
    /// Waits until the hook has run `count` times.
    void waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return calls >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
};

class StreamedJPEGLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("lumaret-row-reader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string writePicture(const std::string& name, unsigned width, unsigned height, FREE_IMAGE_FORMAT format,
                             int flags)
    {
        FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24);
        for (unsigned y = 0; y < height; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
            for (unsigned x = 0; x < 3 * width; ++x)
                row[x] = static_cast<BYTE>((x * 7 + y * 13 + ((x / 9) ^ (y / 4)) * 29) & 0xFF);
        }
        const std::string path = (folder / name).string();
        EXPECT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), flags));
        FreeImage_Unload(bitmap);
        return path;
    }

    std::filesystem::path folder;
};

TEST_F(StreamedJPEGLoaderTest, RowReader_GivesTheGeneralLoadersRowsTopFirst)
{
    struct Case
    {
        unsigned width, height;
        int flags;
    };
    const Case cases[] = {{37, 29, 90}, {1, 1, 95}, {64, 33, 90 | JPEG_PROGRESSIVE | JPEG_SUBSAMPLING_444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = writePicture("rows.jpg", c.width, c.height, FIF_JPEG, c.flags);
        const ImageCPU loaded(path);
        RowReader reader(path);
        ASSERT_TRUE(reader.taken());
        ASSERT_EQ(reader.getWidth(), c.width);
        ASSERT_EQ(reader.getHeight(), c.height);
        // Uneven pieces: one row, then up to five at a time.
        const std::size_t pitch = std::size_t{3} * c.width;
        std::vector<std::uint8_t> pixels(pitch * c.height);
        for (unsigned done = 0, count = 1; done < c.height; done += count, count = std::min(5u, c.height - done)) {
            std::vector<std::uint8_t*> rows;
            for (unsigned i = 0; i < count; ++i)
                rows.push_back(pixels.data() + (done + i) * pitch);
            ASSERT_TRUE(reader.read(rows.data(), count));
        }
        for (unsigned y = 0; y < c.height; ++y) {
            // The loaded image holds its rows bottom-up.
            const std::uint8_t* expected = loaded.getPixels() + (c.height - 1 - y) * loaded.getPitch();
            ASSERT_EQ(std::memcmp(pixels.data() + y * pitch, expected, pitch), 0) << "row " << y;
        }
        std::uint8_t* extra = pixels.data();
        EXPECT_FALSE(reader.read(&extra, 1)) << "a row past the picture";
    }
}

TEST_F(StreamedJPEGLoaderTest, RowReader_TakesNoOtherFileAndFailsOnACutOne)
{
    for (const std::string& path : {writePicture("rows.png", 20, 10, FIF_PNG, 0), (folder / "none.jpg").string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(RowReader(path).taken());
    }

    const std::string whole = writePicture("whole.jpg", 200, 300, FIF_JPEG, 95);
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() / 2);
    const std::string cut = (folder / "cut.jpg").string();
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    RowReader reader(cut);
    ASSERT_TRUE(reader.taken());
    std::vector<std::uint8_t> row(3 * 200);
    std::uint8_t* pointer = row.data();
    bool read = true;
    for (unsigned y = 0; y < 300 && read; ++y)
        read = reader.read(&pointer, 1);
    EXPECT_FALSE(read);
    EXPECT_FALSE(reader.read(&pointer, 1)) << "nothing more after a failure";
}
TEST_F(StreamedJPEGLoaderTest, RowReader_NeverOpensAnythingButARegularFileAndOpensThePhotographOnce)
{
    // A named pipe in the photograph's place would hold the reading thread
    // until a writer came, a folder is no file.
    const TestSupport::PipeWithAWriter pipe(folder / "photo.jpg");
    ASSERT_TRUE(pipe.made);
    const std::filesystem::path subfolder = folder / "folder.jpg";
    std::filesystem::create_directory(subfolder);
    const std::string photograph = writePicture("real.jpg", 40, 30, FIF_JPEG, 90);
    TestSupport::OpenWatch watch;
    ASSERT_TRUE(watch.watch(pipe.path));
    ASSERT_TRUE(watch.watch(subfolder));
    ASSERT_TRUE(watch.watch(photograph));

    EXPECT_FALSE(RowReader(pipe.path.string()).taken());
    EXPECT_FALSE(RowReader(subfolder.string()).taken());
    EXPECT_TRUE(watch.takeOpens().empty()) << "opened";

    // The file whose kind was looked at is the file read: the road opens
    // the path once, and looks at what it opened. A second open by the path
    // could find something else there.
    {
        RowReader reader(photograph);
        ASSERT_TRUE(reader.taken());
        std::vector<std::uint8_t> row(3 * 40);
        std::uint8_t* pointer = row.data();
        for (unsigned y = 0; y < 30; ++y)
            ASSERT_TRUE(reader.read(&pointer, 1));
    }
    EXPECT_EQ(watch.takeOpens(), (std::map<std::filesystem::path, int>{{photograph, 1}}));
}

// A decoder of several scans holds the whole picture's coefficients from its
// first scan on; a first look of such a file holds as much again. The load's
// rows (and the copy in main memory they fill) come only once no first look
// is under way, so that the open never holds both decoders' coefficients and
// the picture's copies at once; a file of one scan never waits.
TEST_F(StreamedJPEGLoaderTest, Load_RowsOfAFileOfSeveralScansWaitForTheFirstLooksUnderWay)
{
    struct Row
    {
        const char* name;
        int flags;
        /// The look's claim is withdrawn once the load has read the header;
        /// otherwise it stands until the load is stopped.
        bool withdrawn;
        /// Rows read while the look stood, and after it.
        bool rowsWhileStanding, rowsAfter;
    };
    const Row rows[] = {
        {"several scans, the look ends", 90 | JPEG_PROGRESSIVE, true, false, true},
        {"several scans, the look outlasts the load", 90 | JPEG_PROGRESSIVE, false, false, false},
        {"one scan", 90, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Three bands of rows.
        const std::string path = writePicture("scans.jpg", 64, 300, FIF_JPEG, row.flags);
        auto look = std::make_unique<JPEGGuard::FirstLookClaim>();
        std::atomic<bool> standing{true};
        std::atomic<int> whileStanding{0}, after{0};
        ReadCalls calls;
        StreamedJPEGLoader::Load::Options options;
        options.cpuCopy = true;
        options.beforeRead = [&] {
            calls.call([&](int earlier) {
                if (earlier > 0)
                    ++(standing ? whileStanding : after);
            });
        };
        {
            StreamedJPEGLoader::Load load(path, options);
            // The header is read: the load waits for its turn now, if at all.
            // Its reading thread tells no one; an open's steps learn it by
            // asking too.
            while (!load.hasWorkNow())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (row.withdrawn) {
                standing = false;
                look.reset();
            } else if (!row.rowsWhileStanding) {
                // However long the look takes: a wait for it is no stall of
                // the load's own; only a stop ends it. Nothing is waited for
                // here: this is the time a load that did not wait would read
                // rows in.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                load.stop();
            }
            // Rows come: the hook runs before the first band of them.
            if (row.rowsWhileStanding || row.rowsAfter)
                calls.waitFor(2);
            // The load ends here, and waits for its reading thread.
        }
        EXPECT_EQ(whileStanding > 0, row.rowsWhileStanding);
        EXPECT_EQ(after > 0, row.rowsAfter);
    }
}

// The other way round: a first look of a file of several scans that would
// begin while a load hands on the rows of one (the coefficients and the
// copies held) gives no picture; a file of one scan on either side is no
// reason.
TEST_F(StreamedJPEGLoaderTest, Load_AFirstLookOfSeveralScansGivesNothingWhileALoadOfSeveralScansReadsRows)
{
    struct Row
    {
        const char* name;
        int loaded, looked;
        bool picture;
    };
    const Row rows[] = {
        {"a look of several scans, a load of several", 90 | JPEG_PROGRESSIVE, 90 | JPEG_PROGRESSIVE, false},
        {"a look of several scans, a load of one", 90, 90 | JPEG_PROGRESSIVE, true},
        {"a look of one scan, a load of several", 90 | JPEG_PROGRESSIVE, 90, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string loadedPath = writePicture("loaded.jpg", 64, 300, FIF_JPEG, row.loaded);
        const std::string lookedPath = writePicture("looked.jpg", 64, 300, FIF_JPEG, row.looked);
        // The load is held before its first band of rows.
        ReadGate gate;
        std::atomic<int> calls{0};
        StreamedJPEGLoader::Load::Options options;
        options.cpuCopy = true;
        options.beforeRead = [&calls, held = gate.hook()] {
            if (calls++ == 1)
                held();
        };
        StreamedJPEGLoader::Load load(loadedPath, options);
        ASSERT_TRUE(gate.waitUntilHeld(1, std::chrono::minutes(1)));
        const JPEGFirstLook::Picture picture = JPEGFirstLook::decode(lookedPath, 16);
        EXPECT_EQ(picture.width > 0, row.picture);
        // The load ends with the row, and waits for its reading thread.
        gate.open();
    }
}
} // namespace
