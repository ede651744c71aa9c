#include "foundation/StreamedJPEGLoader.h"

#include "foundation/BitmapMemory.h"
#include "foundation/Exception.h"
#include "foundation/GLAttribScope.h"
#include "foundation/GLException.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/JPEGEntropyCounter.h"
#include "foundation/JPEGGuard.h"
#include "foundation/MipMappedImage.h"
#include "foundation/RegularFile.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace ProcessingEngine
{
namespace
{
/// Rows a worker decodes before handing them over: small enough that the
/// upload follows the decoder closely, large enough that the hand-over costs
/// nothing next to the decoding.
constexpr unsigned kBandRows = 128;
constexpr unsigned kBandCount = 3;
/// The most picture rows one refresh brings into the reduced levels, and the
/// widest piece of them one call takes: a whole row of a picture 16384
/// wide through every level would hold the GUI thread for up to a tenth of a
/// second. A multiple of a large power of two, so that a piece's edge falls
/// between the pixels of all but the smallest levels.
constexpr unsigned kRefreshRows = 2 * kBandRows;
constexpr unsigned kRefreshWidth = 2048;
/// The decompressor (with the admission rules) and its file, closed after
/// the decompressor is destroyed.
struct StreamedDecoder
{
    RegularFile::Stream source;
    JPEGGuard guard;
    jpeg_decompress_struct& info = guard.info;

    template <class Call>
    bool guarded(Call call)
    {
        return guard.guarded(call);
    }
};

/// Bands between the decoding worker and the OpenGL thread: free bands go to
/// the worker, filled ones (with their row count) back. A band belongs to one
/// side at a time, so its pixels are written and read without a lock.
class BandExchange
{
public:
    /// A free band for the worker; null once the load is stopped.
    ImageCPU* takeFree()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !free.empty() || stopped; });
        if (stopped)
            return nullptr;
        ImageCPU* band = free.front();
        free.pop_front();
        return band;
    }
    void giveFilled(ImageCPU* band, unsigned rows)
    {
        std::lock_guard<std::mutex> lock(mutex);
        filled.push_back({band, rows});
        changed.notify_all();
    }
    /// The next filled band; null when the worker failed (or stopped) first.
    /// Without `wait`, also null when no band is filled yet, `over` telling
    /// the two apart.
    ImageCPU* takeFilled(unsigned& rows, bool wait = true, bool* over = nullptr)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (wait)
            changed.wait(lock, [&] { return !filled.empty() || failed || stopped; });
        if (over)
            *over = filled.empty() && (failed || stopped);
        if (filled.empty())
            return nullptr;
        ImageCPU* band = filled.front().first;
        rows = filled.front().second;
        filled.pop_front();
        return band;
    }
    void giveFree(ImageCPU* band)
    {
        std::lock_guard<std::mutex> lock(mutex);
        free.push_back(band);
        changed.notify_all();
    }
    void fail()
    {
        std::lock_guard<std::mutex> lock(mutex);
        failed = true;
        changed.notify_all();
    }
    enum class Header
    {
        PENDING,
        TAKEN,
        REFUSED
    };
    /// The reading thread has read the header: `taken` false when this road
    /// does not read the file; `whole` when its decoder holds the whole
    /// picture's coefficients.
    void setHeader(bool taken, unsigned width, unsigned height, bool whole)
    {
        std::lock_guard<std::mutex> lock(mutex);
        header = taken ? Header::TAKEN : Header::REFUSED;
        headerWidth = width;
        headerHeight = height;
        headerWhole = whole;
        changed.notify_all();
    }
    Header getHeader(unsigned* width, unsigned* height, bool* whole = nullptr)
    {
        std::lock_guard<std::mutex> lock(mutex);
        *width = headerWidth;
        *height = headerHeight;
        if (whole)
            *whole = headerWhole;
        return header;
    }
    /// The reading thread is about to end.
    void end()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
    }
    bool hasEnded()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }
    bool hasFilled()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !filled.empty();
    }
    bool isStopped()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopped;
    }
    bool hasFailed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return failed;
    }
    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ImageCPU*> free;
    std::deque<std::pair<ImageCPU*, unsigned>> filled;
    bool failed = false;
    bool stopped = false;
    bool ended = false;
    Header header = Header::PENDING;
    unsigned headerWidth = 0;
    unsigned headerHeight = 0;
    bool headerWhole = false;
};

/// Decodes every row into bands, top row first; each band is filled from its
/// top row (the last in memory) down, and handed to `afterBand` (may be
/// empty; false gives the decode up) with its row count and the picture row
/// of its top, counted from the top, before the OpenGL thread gets it (or,
/// without `handOn`, before it is filled again). Runs on the worker thread,
/// which also makes the bands (`makeBands`, once the decoder has started;
/// their memory is then first touched on this thread, not on the OpenGL
/// thread).
void decodeRows(StreamedDecoder& decoder, BandExchange& exchange, unsigned bandRows,
                const std::function<bool()>& makeBands, const std::function<void()>& beforeBand,
                const std::function<bool(ImageCPU& band, unsigned rows, unsigned top)>& afterBand, bool handOn)
{
    jpeg_decompress_struct* info = &decoder.info;
    if (!decoder.guarded([&] { jpeg_start_decompress(info); })) {
        exchange.fail();
        return;
    }
    try {
        if (!makeBands()) {
            exchange.fail();
            return;
        }
    } catch (...) {
        exchange.fail();
        return;
    }
    const unsigned height = info->output_height;
    std::vector<JSAMPROW> pointers(bandRows);
    while (info->output_scanline < height) {
        if (beforeBand)
            beforeBand();
        const auto waitFrom = std::chrono::steady_clock::now();
        ImageCPU* band = exchange.takeFree();
        if (!band)
            return;
        // Waiting for the OpenGL thread to take the bands before is no stall
        // of the decoder.
        decoder.guard.notAStall(std::chrono::steady_clock::now() - waitFrom);
        const unsigned rows = std::min(bandRows, height - info->output_scanline);
        for (unsigned i = 0; i < rows; ++i)
            pointers[i] = band->getPixels() + static_cast<std::ptrdiff_t>(bandRows - 1 - i) * band->getPitch();
        JSAMPROW* rowPointers = pointers.data();
        const bool read = decoder.guarded([&] {
            unsigned done = 0;
            while (done < rows)
                done += jpeg_read_scanlines(info, rowPointers + done, rows - done);
        });
        if (!read || (afterBand && !afterBand(*band, rows, info->output_scanline - rows))) {
            exchange.fail();
            return;
        }
        if (handOn)
            exchange.giveFilled(band, rows);
        else
            exchange.giveFree(band);
    }
    if (!decoder.guarded([&] { jpeg_finish_decompress(info); }))
        exchange.fail();
}
/// Reads the header from the source `setSource` sets (a file of `fileBytes`
/// bytes, also read by `readAt`), set up to decode as the general loader
/// does: the accurate integer transform and smooth chroma upsampling
/// (libjpeg's defaults), three components made RGB, stored blue first as its
/// bitmaps hold them. False when this road does not take the file.
bool readHeader(StreamedDecoder& decoder, std::uint64_t fileBytes,
                const std::function<void(j_decompress_ptr)>& setSource, const JPEGGuard::ReadAt& readAt)
{
    if (!decoder.guard.admit(fileBytes, setSource, readAt))
        return false;
    decoder.info.dct_method = JDCT_ISLOW;
    decoder.info.do_fancy_upsampling = TRUE;
    return true;
}

/// Opens the file and reads its header into `decoder`; false when this road
/// does not take the file.
bool openDecoder(const std::string& utf8Path, StreamedDecoder& decoder)
{
    // Opened once, and only as a regular file: a named pipe or a folder put
    // in the photograph's place after a look at the path must not be read.
    // libjpeg refuses a file that does not begin with a JPEG's start marker,
    // the image library's own test of a JPEG.
    RegularFile regular(utf8Path);
    decoder.source = regular.releaseAsStream();
    if (!decoder.source)
        return false;
    std::FILE* file = decoder.source.get();
    return readHeader(
        decoder, regular.bytes(), [file](j_decompress_ptr info) { jpeg_stdio_src(info, file); },
        JPEGEntropyCounter::readerOf(fileno(file)));
}

/// The picture row above the last one that tile row `row` holds (borders
/// included): as the tiled images cut their tiles, a tile ends a step and
/// the overlap above its first row unless the picture's rest is no taller
/// than a step, so a tile can reach a row past the picture.
unsigned tileTopOf(std::uint32_t row, unsigned stepY, unsigned overlap, unsigned height)
{
    const unsigned tileY = row * stepY;
    return height - tileY > stepY ? tileY + stepY + overlap : height;
}

/// The lowest tile row that a picture row `y` lies in.
std::uint32_t lowestTileRowOf(unsigned y, unsigned stepY, unsigned overlap, std::uint32_t rows, unsigned height)
{
    std::uint32_t row = std::min<std::uint32_t>(y / stepY, rows - 1);
    while (row > 0 && tileTopOf(row - 1, stepY, overlap, height) > y)
        --row;
    return row;
}

/// Uploads the band's picture rows [bottom, bottom + rows) of a picture
/// `height` rows high into the tiles of tile column `column` whose rows
/// (borders included) they cross, as parts of the tiles' textures. A tile of
/// the last-but-one column or row can reach a pixel past the picture (when
/// the rest of the picture is narrower than its border); there the picture's
/// edge is repeated, as the border refresh of the tiled images does.
void uploadBandColumn(TiledImageGPU& gpu, const ImageCPU& band, unsigned bandRows, unsigned rows, unsigned bottom,
                      unsigned height, std::uint32_t column)
{
    const unsigned width = gpu.getWidth();
    const unsigned top = bottom + rows;
    const unsigned stepX = gpu.getStepX();
    const unsigned stepY = gpu.getStepY();
    const int pitch = band.getPitch();
    // Band memory row of a picture row of this band.
    const auto memoryRow = [&](unsigned y) { return bandRows - rows + (y - bottom); };
    std::vector<std::uint8_t> edge;
    GLAttribScope saved(GL_TEXTURE_BIT, GL_CLIENT_PIXEL_STORE_BIT);
    for (std::uint32_t row = 0; row < gpu.getRows(); ++row) {
        const unsigned tileY = row * stepY;
        const unsigned tileTop = tileTopOf(row, stepY, gpu.getOverlap(), height);
        // The rows past the picture are filled with the band that holds
        // the picture's top row.
        const unsigned low = std::max(bottom, tileY);
        const unsigned high = std::min(top, tileTop);
        const bool pastTop = top == height && tileTop > height;
        if (low >= high && !pastTop)
            continue; // the whole tile row lies outside the band
        const std::uint32_t index = gpu.calcTileArrayIndex(column, row);
        auto* tile = dynamic_cast<ImageGPU*>(gpu.peekTile(index).get());
        if (!tile)
            throw Exception(ET_UNKNOWN, "ProcessingEngine::StreamedJPEGLoader: a tile is missing");
        const unsigned tileX = column * stepX;
        glBindTexture(tile->getTarget(), tile->getTexture());
        const unsigned inside = std::min(tile->getWidth(), width - tileX);
        const unsigned pastRight = tile->getWidth() - inside;
        if (low < high) {
            setUnpackRows(pitch, pitch / 3, static_cast<GLint>(tileX), static_cast<GLint>(memoryRow(low)));
            glTexSubImage2D(tile->getTarget(), 0, 0, static_cast<GLint>(low - tileY), static_cast<GLsizei>(inside),
                            static_cast<GLsizei>(high - low), GL_BGR, GL_UNSIGNED_BYTE, band.getPixels());
        }
        // Past the picture its edge is repeated: the last column to the
        // right of each row, its top row above it. That part is built from
        // the band with clamped coordinates: to the right, the columns past
        // the picture of the rows uploaded above; above, the whole tile
        // width (and, with a right edge too, the rows below it again).
        if (pastRight == 0 && !pastTop)
            continue;
        const unsigned startX = pastTop ? 0 : inside;
        const unsigned columns = tile->getWidth() - startX;
        const unsigned firstRow = pastRight > 0 ? low : height;
        const unsigned lastRow = pastTop ? tileTop : high;
        edge.resize(std::size_t{3} * columns * (lastRow - firstRow));
        for (unsigned y = firstRow; y < lastRow; ++y) {
            const std::uint8_t* source =
                band.getPixels() + static_cast<std::ptrdiff_t>(memoryRow(std::min(y, height - 1))) * pitch;
            std::uint8_t* target = edge.data() + std::size_t{3} * columns * (y - firstRow);
            for (unsigned x = 0; x < columns; ++x) {
                const unsigned pictureX = std::min(tileX + startX + x, width - 1);
                std::copy(source + 3 * pictureX, source + 3 * pictureX + 3, target + 3 * x);
            }
        }
        setUnpackRows(static_cast<int>(3 * columns), static_cast<GLint>(columns), 0, 0);
        glTexSubImage2D(tile->getTarget(), 0, static_cast<GLint>(startX), static_cast<GLint>(firstRow - tileY),
                        static_cast<GLsizei>(columns), static_cast<GLsizei>(lastRow - firstRow), GL_BGR,
                        GL_UNSIGNED_BYTE, edge.data());
    }
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        throw glErrorException(error);
}
} // namespace

struct StreamedJPEGLoader::RowReader::State
{
    StreamedDecoder decoder;
    bool failed = false;
};

StreamedJPEGLoader::RowReader::RowReader(const std::string& utf8Path) : state(std::make_unique<State>())
{
    StreamedDecoder& decoder = state->decoder;
    if (!openDecoder(utf8Path, decoder) || !decoder.guarded([&] { jpeg_start_decompress(&decoder.info); }))
        return;
    width = decoder.info.output_width;
    height = decoder.info.output_height;
}

StreamedJPEGLoader::RowReader::~RowReader() = default;

bool StreamedJPEGLoader::RowReader::read(std::uint8_t* const* rows, unsigned count)
{
    StreamedDecoder& decoder = state->decoder;
    if (state->failed || !taken() || count > height - decoder.info.output_scanline)
        return false;
    std::vector<JSAMPROW> pointers(rows, rows + count);
    const bool read = decoder.guarded([&] {
        unsigned done = 0;
        while (done < count)
            done += jpeg_read_scanlines(&decoder.info, pointers.data() + done, count - done);
        if (decoder.info.output_scanline == height)
            jpeg_finish_decompress(&decoder.info);
    });
    state->failed = !read;
    return read;
}

bool StreamedJPEGLoader::takesHeader(const std::uint8_t* data, std::size_t size)
{
    StreamedDecoder decoder;
    return readHeader(
        decoder, size,
        [data, size](j_decompress_ptr info) { jpeg_mem_src(info, data, static_cast<unsigned long>(size)); },
        JPEGEntropyCounter::readerOf(data, size));
}

struct StreamedJPEGLoader::Load::State
{
    State(const std::string& utf8Path, Options givenOptions) : path(utf8Path), options(std::move(givenOptions))
    {
        if (options.stallLimit != std::chrono::steady_clock::duration{})
            decoder.guard.setStallLimit(options.stallLimit);
        decoder.guard.delivered = &delivered;
        reader = std::thread([this] { read(); });
    }
    ~State()
    {
        stop();
        if (reader.joinable())
            reader.join();
    }

    void stop()
    {
        decoder.guard.stopRequested = true;
        copyStopped = true;
        exchange.stop();
    }

    /// The reading thread: the file, its header, then the rows.
    void read()
    {
        struct EndMark
        {
            BandExchange& exchange;
            ~EndMark() { exchange.end(); }
        } mark{exchange};
        bool taken = false;
        try {
            if (options.beforeRead)
                options.beforeRead();
            taken = !exchange.isStopped() && openDecoder(path, decoder);
        } catch (...) {
            taken = false;
        }
        if (!taken) {
            exchange.setHeader(false, 0, 0, false);
            return;
        }
        const unsigned width = decoder.info.image_width;
        const unsigned height = decoder.info.image_height;
        const unsigned rows = std::min(kBandRows, height);
        const bool whole = decoder.guard.holdsWholePicture();
        // A decoder that holds the whole picture's coefficients (a file of
        // several scans) holds as much as two copies of its pixels until its
        // last row: while it does, the rows go only into the copy in main
        // memory, and the textures are made from it once the decoder has let
        // go. Its scans may run beside a first look's, which holds as much
        // again; the copy is made, and the rows come, once no first look is
        // under way.
        const bool handOn = !whole || !options.cpuCopy;
        exchange.setHeader(true, width, height, whole);
        // The copy in main memory is made on a thread of its own from the
        // start (for a file of several scans, from its first row), so that
        // its memory is first touched there (on virtual machines first
        // touches of fresh memory are most of what such a load costs), and
        // filled here, band by band, while the OpenGL thread uploads the band
        // before.
        std::future<std::shared_ptr<TiledImageCPU>> cpuCopyMade;
        const auto startCopy = [&] {
            if (!options.cpuCopy)
                return;
            cpuCopyMade = std::async(std::launch::async, [this, w = width, h = height, whole] {
                auto tiles = std::make_shared<TiledImageCPU>(w, h, PF_BGR, PET_UINT8, nullptr, nullptr);
                // The pages too: a baseline file's header leaves time for
                // them now, while each page first written by the copy of a
                // band would hold up the decoder. A file of several scans,
                // whose rows come now, takes them from the top down, as the
                // rows come. A decode that ends early ends this too.
                const std::uint32_t count = tiles->getTileCount();
                for (std::uint32_t i = 0; i < count && !copyStopped; ++i)
                    if (auto* tile = dynamic_cast<ImageCPU*>(tiles->peekTile(whole ? count - 1 - i : i).get()))
                        BitmapMemory::populate(tile->getPixels(),
                                               static_cast<std::size_t>(tile->getPitch()) * tile->getHeight());
                return tiles;
            });
        };
        if (!whole)
            startCopy();
        // A decode that fails or is stopped ends the copy and lets it go
        // before the reading ends, so that whatever follows (the general
        // loader, another open) never finds it still held.
        struct CopyRelease
        {
            State& state;
            std::future<std::shared_ptr<TiledImageCPU>>& made;
            ~CopyRelease()
            {
                if (!state.exchange.hasFailed() && !state.exchange.isStopped())
                    return;
                state.copyStopped = true;
                if (made.valid())
                    made.wait();
                made = {};
                state.copiedTiles.reset();
            }
        } release{*this, cpuCopyMade};
        // The bands are made once the decoder has started, so that their
        // memory is first touched here, not on the OpenGL thread.
        decodeRows(
            decoder, exchange, rows,
            [&] {
                if (whole) {
                    if (!decoder.guard.awaitWholePictureTurn())
                        return false;
                    startCopy();
                }
                for (unsigned i = 0; i < kBandCount; ++i) {
                    bands.push_back(std::make_unique<ImageCPU>(width, rows, PF_BGR, PET_UINT8, nullptr));
                    exchange.giveFree(bands.back().get());
                }
                return true;
            },
            options.beforeRead,
            [&](ImageCPU& band, unsigned bandRowCount, unsigned top) {
                if (!options.cpuCopy)
                    return true;
                try {
                    if (!copiedTiles)
                        copiedTiles = cpuCopyMade.get();
                    copiedTiles->copyRegion(band, 0, static_cast<int>(rows - bandRowCount), static_cast<int>(width),
                                            static_cast<int>(bandRowCount), 0,
                                            static_cast<int>(height - top - bandRowCount));
                } catch (...) {
                    return false;
                }
                return true;
            },
            handOn);
        // Before the reading counts as ended, also after a failure.
        decoder.guard.letGo();
    }

    /// The OpenGL thread's part: picks the header up and makes the tiles
    /// (none yet for a load that makes them after the decode).
    bool begin()
    {
        if (begun)
            return true;
        unsigned w = 0;
        unsigned h = 0;
        bool whole = false;
        const BandExchange::Header header = exchange.getHeader(&w, &h, &whole);
        if (header == BandExchange::Header::PENDING)
            return false;
        if (header == BandExchange::Header::REFUSED) {
            result = Progress::NOT_TAKEN;
            return false;
        }
        begun = true;
        width = w;
        height = h;
        holdsWhole = whole;
        afterDecode = whole && options.cpuCopy;
        if (afterDecode)
            return true;
        refreshedBottom = h;
        bandRows = std::min(kBandRows, height);
        // Tiles cut to the picture's edge, so that every tile, borders
        // included, is a rectangle of the picture that the bands fill as they
        // come. Each tile row's textures are made when its first band is
        // there, or earlier while the OpenGL thread would otherwise wait for
        // the decoder (a baseline file's start; not while a decoder holds
        // the whole picture's coefficients). The copy in main memory is the
        // reading thread's until it ends.
        tiledGPU =
            std::make_shared<TiledImageGPU>(width, height, PF_BGR, PET_UINT8, nullptr, TiledImageGPU::TileRowsLater{});
        tileRows = tiledGPU->getRows();
        return true;
    }

    /// Whether rows uploaded are still to be brought into the reduced levels
    /// (only once every tile is made).
    bool refreshPending() const
    {
        return options.reducedLevels && rowsMade == tileRows && (!mipMapped || lastRefreshedLevel > 0) &&
               (refreshing || height - rowsFromTop < refreshedBottom);
    }

    /// Brings the reduced levels up to date with up to `kRefreshRows` of the
    /// rows uploaded since the last refresh, once every tile is made, a piece
    /// of up to `kRefreshWidth` columns at a time, left to right, and each
    /// such piece a `MipMappedImage::RegionRefresh` piece a call (a caller
    /// that is behind calls again). Each refresh takes the rows right below
    /// the ones before, each piece the columns right of the one before; the
    /// levels' pixels that straddle the two are computed again then, from all
    /// their pixels. Only the levels made from one of even size, each pixel
    /// the mean of four: the first level of odd size is resampled through a
    /// scratch image kept afterwards, and the levels from there on are small
    /// enough to be made when first used.
    void refreshReducedLevels()
    {
        if (!refreshPending())
            return;
        if (!mipMapped) {
            mipMapped = std::make_shared<MipMappedImage>(tiledGPU);
            lastRefreshedLevel = MipMappedImage::lastEvenlyHalvedLevel(width, height);
            if (lastRefreshedLevel == 0)
                return;
        }
        if (!refreshing) {
            if (refreshX == 0) {
                const unsigned bottom = height - rowsFromTop;
                refreshTop = std::max(bottom, refreshedBottom > kRefreshRows ? refreshedBottom - kRefreshRows : 0u);
            }
            refreshWidth = std::min(kRefreshWidth, width - refreshX);
            refreshing = std::make_unique<MipMappedImage::RegionRefresh>(*mipMapped, refreshX, refreshTop, refreshWidth,
                                                                         refreshedBottom - refreshTop, 0,
                                                                         static_cast<int>(lastRefreshedLevel));
        }
        if (!refreshing->step())
            return;
        refreshing.reset();
        refreshX += refreshWidth;
        if (refreshX == width) {
            refreshX = 0;
            refreshedBottom = refreshTop;
        }
    }

    /// Makes the next tile from the top down (the tile rows of the
    /// picture's first rows first); `rowsMade` counts the whole tile rows.
    void makeNextTile()
    {
        tiledGPU->makeTile(columnsMade, tileRows - 1 - rowsMade);
        if (++columnsMade == tiledGPU->getColumns()) {
            columnsMade = 0;
            ++rowsMade;
        }
    }

    /// The band being handed on: taken from the reading thread, then the
    /// tiles it reaches made and its tile columns uploaded one at a time.
    struct Handing
    {
        ImageCPU* band = nullptr;
        unsigned rows = 0;
        unsigned bottom = 0;
        std::uint32_t nextColumn = 0;
    };

    /// Carries the band in hand on, a tile or a tile column at a time, until
    /// it is done (true: it went back to the reading thread) or `overtime`
    /// says the step's time is up (false).
    template <class Overtime>
    bool handOn(Overtime overtime)
    {
        const std::uint32_t lowest =
            lowestTileRowOf(handing.bottom, tiledGPU->getStepY(), tiledGPU->getOverlap(), tileRows, height);
        while (rowsMade < tileRows - lowest) {
            makeNextTile();
            if (overtime())
                return false;
        }
        while (handing.nextColumn < tiledGPU->getColumns()) {
            uploadBandColumn(*tiledGPU, *handing.band, bandRows, handing.rows, handing.bottom, height,
                             handing.nextColumn++);
            if (handing.nextColumn < tiledGPU->getColumns() && overtime())
                return false;
        }
        rowsFromTop += handing.rows;
        exchange.giveFree(handing.band);
        // The decoder may have waited for this band: its taking is progress.
        ++delivered;
        handing = {};
        refreshReducedLevels();
        return true;
    }

    Progress step(std::chrono::steady_clock::duration budget)
    {
        if (result != Progress::RUNNING)
            return result;
        const auto deadline = std::chrono::steady_clock::now() + budget;
        const auto overtime = [&] { return std::chrono::steady_clock::now() >= deadline; };
        if (!begin())
            return result;
        if (afterDecode)
            return stepAfterDecode(deadline);
        while (rowsFromTop < height) {
            if (!handing.band) {
                unsigned rows = 0;
                bool over = false;
                ImageCPU* band = exchange.takeFilled(rows, false, &over);
                if (!band && over) {
                    // The reading failed or stopped: answered once the
                    // reading thread has let go of all it held.
                    if (!exchange.hasEnded())
                        return result;
                    return finish(Progress::NOT_TAKEN);
                }
                if (!band) {
                    // Nothing decoded yet: the waiting time is used for what
                    // comes next, but for memory of the picture's size while
                    // the decoder holds as much (its rows come only once no
                    // first look is under way).
                    if (rowsMade < tileRows && !holdsWhole) {
                        makeNextTile();
                    } else if (refreshPending()) {
                        refreshReducedLevels();
                    } else if (!prepared && whileDecoding && !holdsWhole) {
                        prepared = true;
                        whileDecoding(width, height);
                    } else {
                        return result;
                    }
                    if (overtime())
                        return result;
                    continue;
                }
                handing = {band, rows, height - rowsFromTop - rows, 0};
            }
            if (!handOn(overtime) || overtime())
                return result;
        }
        // Every row is there; the reader still checks the end of the file.
        if (!exchange.hasEnded())
            return result;
        if (exchange.hasFailed())
            return finish(Progress::NOT_TAKEN);
        if (!prepared && whileDecoding) {
            prepared = true;
            whileDecoding(width, height);
            if (overtime())
                return result;
        }
        while (refreshPending()) {
            refreshReducedLevels();
            if (overtime())
                return result;
        }
        if (options.reducedLevels && !mipMapped)
            mipMapped = std::make_shared<MipMappedImage>(tiledGPU);
        if (mipMapped)
            mipMapped->markRegionsRefreshed();
        // The reading thread has ended: its copy is this thread's now.
        tiledCPU = std::move(copiedTiles);
        return finish(Progress::LOADED);
    }

    /// A load whose decoder held the whole picture: nothing until the
    /// reading thread has ended (the decoder has let go of its memory then),
    /// then the caller's work for the meantime and the textures made from
    /// the copy in main memory, a piece at a time.
    Progress stepAfterDecode(std::chrono::steady_clock::time_point deadline)
    {
        if (!upload) {
            if (!exchange.hasEnded())
                return result;
            if (exchange.hasFailed() || exchange.isStopped())
                return finish(Progress::NOT_TAKEN);
            if (!prepared && whileDecoding) {
                prepared = true;
                whileDecoding(width, height);
                if (std::chrono::steady_clock::now() >= deadline)
                    return result;
            }
            tiledCPU = std::move(copiedTiles);
            upload = std::make_unique<TiledImageGPU::Upload>(tiledCPU, options.reducedLevels);
        }
        if (!upload->step(deadline - std::chrono::steady_clock::now()))
            return result;
        tiledGPU = upload->getImage();
        mipMapped = upload->getMipMapped();
        upload.reset();
        return finish(Progress::LOADED);
    }

    Progress finish(Progress end)
    {
        result = end;
        refreshing.reset();
        if (end != Progress::LOADED) {
            upload.reset();
            mipMapped.reset();
            tiledGPU.reset();
            tiledCPU.reset();
        }
        return result;
    }

    bool hasWorkNow()
    {
        if (result != Progress::RUNNING)
            return false;
        if (!begun) {
            unsigned w = 0;
            unsigned h = 0;
            return exchange.getHeader(&w, &h) != BandExchange::Header::PENDING;
        }
        if (afterDecode)
            return upload || exchange.hasEnded();
        return handing.band || (rowsMade < tileRows && !holdsWhole) || refreshPending() || exchange.hasEnded() ||
               exchange.hasFilled();
    }

    const std::string path;
    const Options options;
    /// Raised by the decoder's progress reports on the reading thread.
    std::atomic<std::uint64_t> delivered{0};
    StreamedDecoder decoder;
    BandExchange exchange;
    /// Made and filled by the reading thread; read again only after it is
    /// joined.
    std::vector<std::unique_ptr<ImageCPU>> bands;
    std::thread reader;

    // The OpenGL thread's side.
    Progress result = Progress::RUNNING;
    bool begun = false;
    /// The decoder holds the whole picture's coefficients until its last row:
    /// the caller's work for the meantime waits until it has let go.
    bool holdsWhole = false;
    /// The textures are made after the decode, from the copy in main memory.
    bool afterDecode = false;
    std::unique_ptr<TiledImageGPU::Upload> upload;
    unsigned width = 0;
    unsigned height = 0;
    unsigned bandRows = 0;
    std::shared_ptr<TiledImageGPU> tiledGPU;
    std::uint32_t tileRows = 0;
    std::uint32_t rowsMade = 0; // from the top
    /// The tiles made of the next tile row.
    std::uint32_t columnsMade = 0;
    Handing handing;
    unsigned rowsFromTop = 0;
    /// The lowest picture row (counted from the bottom) whose reduced levels
    /// are up to date.
    unsigned refreshedBottom = 0;
    /// The refresh under way: its first row, and the first column of its next
    /// piece (0 between refreshes).
    unsigned refreshTop = 0;
    unsigned refreshX = 0;
    /// The piece under way (null between pieces) and its width.
    std::unique_ptr<MipMappedImage::RegionRefresh> refreshing;
    unsigned refreshWidth = 0;
    std::shared_ptr<MipMappedImage> mipMapped;
    std::uint32_t lastRefreshedLevel = 0;
    /// The copy in main memory, filled by the reading thread; the OpenGL
    /// thread takes it over once the reading thread has ended.
    std::shared_ptr<TiledImageCPU> copiedTiles;
    /// Set when the copy is not wanted any more (the load stopped or failed):
    /// the thread making it gives up.
    std::atomic<bool> copyStopped{false};
    std::shared_ptr<TiledImageCPU> tiledCPU;
    bool prepared = false;
    std::function<void(unsigned width, unsigned height)> whileDecoding = options.whileDecoding;
};

StreamedJPEGLoader::Load::Load(const std::string& utf8Path, Options options)
    : state(std::make_unique<State>(utf8Path, std::move(options)))
{}

StreamedJPEGLoader::Load::~Load() = default;

StreamedJPEGLoader::Load::Progress StreamedJPEGLoader::Load::step(std::chrono::steady_clock::duration budget)
{
    return state->step(budget);
}

void StreamedJPEGLoader::Load::setWhileDecoding(std::function<void(unsigned width, unsigned height)> work)
{
    state->whileDecoding = std::move(work);
}

bool StreamedJPEGLoader::Load::hasWorkNow()
{
    return state->hasWorkNow();
}

std::uint64_t StreamedJPEGLoader::Load::getDelivered()
{
    return state->delivered;
}

bool StreamedJPEGLoader::Load::decoderRuns()
{
    return !state->exchange.hasEnded();
}

void StreamedJPEGLoader::Load::stop()
{
    state->stop();
}

void StreamedJPEGLoader::Load::setStallLimit(std::chrono::steady_clock::duration limit)
{
    state->decoder.guard.setStallLimit(limit);
}

bool StreamedJPEGLoader::Load::readerEnded()
{
    return state->exchange.hasEnded();
}

std::shared_ptr<TiledImageGPU> StreamedJPEGLoader::Load::takeGPU()
{
    return std::move(state->tiledGPU);
}

std::shared_ptr<TiledImageCPU> StreamedJPEGLoader::Load::takeCPU()
{
    return std::move(state->tiledCPU);
}

std::shared_ptr<MipMappedImage> StreamedJPEGLoader::Load::takeMipMapped()
{
    return std::move(state->mipMapped);
}

} // namespace ProcessingEngine
