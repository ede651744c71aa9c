#include "foundation/BandLoad.h"

#include "foundation/BitmapMemory.h"
#include "foundation/Exception.h"
#include "foundation/GLAttribScope.h"
#include "foundation/GLException.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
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
/// widest piece of them one refresh takes. A multiple of a large power of
/// two, so that a piece's edge falls between the pixels of all but the
/// smallest levels.
constexpr unsigned kRefreshRows = 2 * kBandRows;
constexpr unsigned kRefreshWidth = 2048;

/// Bands between the reading thread and the OpenGL thread: free bands go to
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
    /// The reading thread has read the header: `taken` false when the
    /// source does not read the file.
    void setHeader(bool taken, const BandSource::Header& read)
    {
        std::lock_guard<std::mutex> lock(mutex);
        header = taken ? Header::TAKEN : Header::REFUSED;
        layout = read;
        changed.notify_all();
    }
    Header getHeader(BandSource::Header* read = nullptr)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (read)
            *read = layout;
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
    BandSource::Header layout;
};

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

/// Hands `count` rows of `width` pixels of the band's layout at `pixels`
/// (each `pitch` bytes on) to glTexSubImage2D at (x, y) of the bound texture;
/// doubles, which OpenGL does not take, as floats.
void subImage(GLenum target, const ImageCPU& band, GLint x, GLint y, unsigned width, unsigned count,
              const std::uint8_t* pixels, int pitch)
{
    if (band.getPixelElementType() == PET_DOUBLE) {
        const unsigned components = band.getBytesPerPixel() / sizeof(double);
        std::vector<float> floats(std::size_t{width} * components * count);
        for (unsigned r = 0; r < count; ++r) {
            const auto* row = reinterpret_cast<const double*>(pixels + static_cast<std::ptrdiff_t>(r) * pitch);
            for (std::size_t i = 0; i < std::size_t{width} * components; ++i)
                floats[r * std::size_t{width} * components + i] = static_cast<float>(row[i]);
        }
        setUnpackRows(static_cast<int>(width * components * sizeof(float)), static_cast<GLint>(width), 0, 0);
        glTexSubImage2D(target, 0, x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(count),
                        band.getPixelFormat(), GL_FLOAT, floats.data());
        return;
    }
    const unsigned bytesPerPixel = band.getBytesPerPixel();
    setUnpackRows(pitch, static_cast<GLint>(static_cast<unsigned>(pitch) / bytesPerPixel), 0, 0);
    glTexSubImage2D(target, 0, x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(count), band.getPixelFormat(),
                    static_cast<GLenum>(band.getPixelElementType()), pixels);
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
    const unsigned bytesPerPixel = band.getBytesPerPixel();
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
            throw Exception(ET_UNKNOWN, "ProcessingEngine::BandLoad: a tile is missing");
        const unsigned tileX = column * stepX;
        glBindTexture(tile->getTarget(), tile->getTexture());
        const unsigned inside = std::min(tile->getWidth(), width - tileX);
        const unsigned pastRight = tile->getWidth() - inside;
        if (low < high) {
            subImage(tile->getTarget(), band, 0, static_cast<GLint>(low - tileY), inside, high - low,
                     band.getPixels() + static_cast<std::ptrdiff_t>(memoryRow(low)) * pitch +
                         static_cast<std::ptrdiff_t>(tileX) * bytesPerPixel,
                     pitch);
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
        const std::size_t edgePitch = std::size_t{bytesPerPixel} * columns;
        edge.resize(edgePitch * (lastRow - firstRow));
        for (unsigned y = firstRow; y < lastRow; ++y) {
            const std::uint8_t* source =
                band.getPixels() + static_cast<std::ptrdiff_t>(memoryRow(std::min(y, height - 1))) * pitch;
            std::uint8_t* target = edge.data() + edgePitch * (y - firstRow);
            for (unsigned x = 0; x < columns; ++x) {
                const unsigned pictureX = std::min(tileX + startX + x, width - 1);
                std::copy(source + std::size_t{bytesPerPixel} * pictureX,
                          source + std::size_t{bytesPerPixel} * (pictureX + 1),
                          target + std::size_t{bytesPerPixel} * x);
            }
        }
        subImage(tile->getTarget(), band, static_cast<GLint>(startX), static_cast<GLint>(firstRow - tileY), columns,
                 lastRow - firstRow, edge.data(), static_cast<int>(edgePitch));
    }
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        throw glErrorException(error);
}
} // namespace

struct BandLoad::State
{
    State(std::unique_ptr<BandSource> givenSource, Options givenOptions)
        : source(std::move(givenSource)), options(std::move(givenOptions))
    {
        source->watch(&delivered);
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
        source->stop();
        copyStopped = true;
        endPopulating();
        exchange.stop();
    }

    /// The copy in main memory is brought into memory no further (its thread
    /// ends, or the load stops): bands wait for it no more.
    void endPopulating()
    {
        const std::lock_guard<std::mutex> lock(populateMutex);
        populateEnded = true;
        populateChanged.notify_all();
    }

    /// Waits until the tiles of the copy that picture row `low` (counted
    /// from the bottom) and the rows above it reach are in memory, or until
    /// no more will be brought in.
    void awaitPopulated(const TiledImageCPU& tiles, unsigned low)
    {
        const std::uint32_t stepY = tiles.getStepY();
        const std::uint32_t overlap = tiles.getOverlap();
        // The lowest tile row holding row `low`, one lower to spare.
        std::uint32_t row = low > overlap && stepY > 0 ? (low - overlap) / stepY : 0;
        row = std::min(row > 0 ? row - 1 : 0, tiles.getRows());
        const std::uint32_t needed = tiles.getTileCount() - row * tiles.getColumns();
        std::unique_lock<std::mutex> lock(populateMutex);
        populateChanged.wait(lock, [&] { return populatedTiles >= needed || populateEnded; });
    }

    /// The reading thread: the file, its header, then the rows. A failure
    /// of the source is kept for the OpenGL thread, which hears of it once
    /// this thread has let go of all it held.
    void read()
    {
        struct EndMark
        {
            State& state;
            ~EndMark()
            {
                // Before the reading counts as ended, also after a failure.
                try {
                    state.source->end();
                } catch (...) {
                }
                state.exchange.end();
            }
        } mark{*this};
        try {
            readRows();
        } catch (...) {
            failure = std::current_exception();
            exchange.fail();
        }
    }

    void readRows()
    {
        BandSource::Header header;
        if (options.beforeRead)
            options.beforeRead();
        const bool taken = !exchange.isStopped() && source->open(header);
        if (!taken) {
            exchange.setHeader(false, header);
            return;
        }
        // The rows as stored, and the upright picture they make.
        const unsigned width = header.width;
        const unsigned height = header.height;
        const ImageOrientation orientation = header.orientation;
        const unsigned uprightWidth = orientation.uprightWidth(width, height);
        const unsigned uprightHeight = orientation.uprightHeight(width, height);
        const bool turnsRows = !orientation.isUpright();
        const bool copy = copyWanted(header);
        const PixelFormat format = header.format;
        const PixelElementType type = header.type;
        const unsigned rows = std::min(kBandRows, height);
        const bool whole = header.holdsWholePicture;
        // A decoder that holds the whole picture's coefficients (a file of
        // several scans) holds as much as two copies of its pixels until its
        // last row: while it does, the rows go only into the copy in main
        // memory, and the textures are made from it once the decoder has let
        // go. Its scans may run beside a first look's, which holds as much
        // again; the copy is made, and the rows come, once no first look is
        // under way.
        // Turned rows go only into the copy too: a band of them lies across
        // the whole picture, and the textures are made from the copy.
        const bool handOn = !turnsRows && (!whole || !options.cpuCopy);
        exchange.setHeader(true, header);
        // The copy in main memory is made on a thread of its own from the
        // start (for a file of several scans, from its first row), so that
        // its memory is first touched there (on virtual machines first
        // touches of fresh memory are most of what such a load costs), and
        // filled here, band by band, while the OpenGL thread uploads the band
        // before. Its tiles are brought into memory from the top down, the
        // order the rows come in, and each band waits only for the tiles it
        // goes into: a decoder that hands its rows on at once (a PNG file)
        // is not held up until the whole copy is in memory.
        std::promise<std::shared_ptr<TiledImageCPU>> copyPromise;
        std::future<std::shared_ptr<TiledImageCPU>> copyMade = copyPromise.get_future();
        std::future<void> copyPopulated;
        const auto startCopy = [&] {
            if (!copy)
                return;
            copyPopulated = std::async(std::launch::async, [this, uprightWidth, uprightHeight, format, type,
                                                            promise = std::move(copyPromise)]() mutable {
                std::shared_ptr<TiledImageCPU> tiles;
                try {
                    tiles =
                        std::make_shared<TiledImageCPU>(uprightWidth, uprightHeight, format, type, nullptr, nullptr);
                } catch (...) {
                    promise.set_exception(std::current_exception());
                    endPopulating();
                    return;
                }
                promise.set_value(tiles);
                // A decode that ends early ends this too.
                const std::uint32_t count = tiles->getTileCount();
                for (std::uint32_t i = 0; i < count && !copyStopped; ++i) {
                    if (auto* tile = dynamic_cast<ImageCPU*>(tiles->peekTile(count - 1 - i).get()))
                        BitmapMemory::populate(tile->getPixels(),
                                               static_cast<std::size_t>(tile->getPitch()) * tile->getHeight());
                    const std::lock_guard<std::mutex> lock(populateMutex);
                    populatedTiles = i + 1;
                    populateChanged.notify_all();
                }
                endPopulating();
            });
        };
        if (!whole)
            startCopy();
        // A decode that fails or is stopped ends the copy and lets it go
        // before the reading ends, so that whatever follows (another road,
        // another open) never finds it still held.
        struct CopyRelease
        {
            State& state;
            std::future<void>& populated;
            std::future<std::shared_ptr<TiledImageCPU>>& made;
            bool done = false;
            ~CopyRelease()
            {
                if (done && !state.exchange.hasFailed() && !state.exchange.isStopped())
                    return;
                state.copyStopped = true;
                if (populated.valid())
                    populated.wait();
                populated = {};
                made = {};
                state.copiedTiles.reset();
            }
        } release{*this, copyPopulated, copyMade};
        if (!source->start()) {
            exchange.fail();
            return;
        }
        if (whole)
            startCopy();
        // The bands are made once the decoder has started, so that their
        // memory is first touched here, not on the OpenGL thread.
        for (unsigned i = 0; i < kBandCount; ++i) {
            bands.push_back(std::make_unique<ImageCPU>(width, rows, format, type, nullptr));
            exchange.giveFree(bands.back().get());
        }
        // A band of turned rows, as it lies in the upright picture (its area
        // at the top of the memory rows; columns of it where the rows become
        // columns).
        std::unique_ptr<ImageCPU> turnedBand;
        if (turnsRows)
            turnedBand =
                std::make_unique<ImageCPU>(orientation.transposes() ? rows : uprightWidth,
                                           orientation.transposes() ? uprightHeight : rows, format, type, nullptr);
        std::vector<std::uint8_t*> pointers(rows);
        for (unsigned done = 0; done < height;) {
            if (options.beforeRead)
                options.beforeRead();
            const auto waitFrom = std::chrono::steady_clock::now();
            ImageCPU* band = exchange.takeFree();
            if (!band)
                return;
            // Waiting for the OpenGL thread to take the bands before is no
            // stall of the decoder.
            source->notAStall(std::chrono::steady_clock::now() - waitFrom);
            const unsigned count = std::min(rows, height - done);
            // Each band is filled from its top row (the last in memory) down.
            for (unsigned i = 0; i < count; ++i)
                pointers[i] = band->getPixels() + static_cast<std::ptrdiff_t>(rows - 1 - i) * band->getPitch();
            if (!source->read(pointers.data(), count)) {
                exchange.fail();
                return;
            }
            if (copy) {
                if (!copiedTiles)
                    copiedTiles = copyMade.get();
                if (turnsRows) {
                    copyTurned(*copiedTiles, *band, *turnedBand, orientation, width, height, done, count);
                } else {
                    awaitPopulated(*copiedTiles, height - done - count);
                    copiedTiles->copyRegion(*band, 0, static_cast<int>(rows - count), static_cast<int>(width),
                                            static_cast<int>(count), 0, static_cast<int>(height - done - count));
                }
            }
            done += count;
            if (handOn)
                exchange.giveFilled(band, count);
            else
                exchange.giveFree(band);
        }
        if (!source->finish()) {
            exchange.fail();
            return;
        }
        release.done = true;
    }

    /// Whether the reading fills a copy in main memory: when the caller
    /// wants one, and for turned rows, whose textures are made from it.
    bool copyWanted(const BandSource::Header& header) const
    {
        return options.cpuCopy || !header.orientation.isUpright();
    }

    /// Puts the `count` stored rows from `done` on, which `band` holds
    /// (its top row last in memory), into the copy where they lie upright,
    /// through `turned`. Such a band reaches across the whole picture: it
    /// waits until the whole copy is in memory.
    void copyTurned(TiledImageCPU& tiles, const ImageCPU& band, ImageCPU& turned, ImageOrientation orientation,
                    unsigned width, unsigned height, unsigned done, unsigned count)
    {
        awaitPopulated(tiles, 0);
        std::vector<const std::uint8_t*> rows(count);
        const unsigned bandRows = band.getHeight();
        for (unsigned i = 0; i < count; ++i)
            rows[i] = band.getPixels() + static_cast<std::ptrdiff_t>(bandRows - 1 - i) * band.getPitch();
        unsigned x = 0, y = 0, areaWidth = 0, areaHeight = 0;
        orientation.rowsArea(width, height, done, count, x, y, areaWidth, areaHeight);
        // The area's top row is the turned band's last row in memory.
        const unsigned turnedRows = turned.getHeight();
        orientation.copyRows(width, height, done, count, rows.data(), band.getBytesPerPixel(),
                             turned.getPixels() + static_cast<std::ptrdiff_t>(turnedRows - 1) * turned.getPitch(), x, y,
                             -static_cast<std::ptrdiff_t>(turned.getPitch()));
        tiles.copyRegion(turned, 0, static_cast<int>(turnedRows - areaHeight), static_cast<int>(areaWidth),
                         static_cast<int>(areaHeight), static_cast<int>(x),
                         static_cast<int>(tiles.getHeight() - y - areaHeight));
    }

    /// The OpenGL thread's part: picks the header up and makes the tiles
    /// (none yet for a load that makes them after the decode).
    bool begin()
    {
        if (begun)
            return true;
        BandSource::Header read;
        const BandExchange::Header header = exchange.getHeader(&read);
        if (header == BandExchange::Header::PENDING)
            return false;
        if (header == BandExchange::Header::REFUSED) {
            result = Progress::NOT_TAKEN;
            return false;
        }
        begun = true;
        width = read.orientation.uprightWidth(read.width, read.height);
        height = read.orientation.uprightHeight(read.width, read.height);
        holdsWhole = read.holdsWholePicture;
        turned = !read.orientation.isUpright();
        afterDecode = (holdsWhole && options.cpuCopy) || turned;
        if (afterDecode)
            return true;
        refreshedBottom = height;
        bandRows = std::min(kBandRows, height);
        // Tiles cut to the picture's edge, so that every tile, borders
        // included, is a rectangle of the picture that the bands fill as they
        // come. Each tile row's textures are made when its first band is
        // there, or earlier while the OpenGL thread would otherwise wait for
        // the decoder (a baseline file's start; not while a decoder holds
        // the whole picture's coefficients). The copy in main memory is the
        // reading thread's until it ends.
        tiledGPU = std::make_shared<TiledImageGPU>(width, height, read.format, read.type, nullptr,
                                                   TiledImageGPU::TileRowsLater{});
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
        if (thrown)
            std::rethrow_exception(thrown);
        if (result != Progress::RUNNING)
            return result;
        const auto deadline = std::chrono::steady_clock::now() + budget;
        const auto overtime = [&] { return std::chrono::steady_clock::now() >= deadline; };
        if (!begin()) {
            // A source that failed before it read the header.
            if (result == Progress::RUNNING && exchange.hasEnded() && exchange.hasFailed())
                return finish(Progress::NOT_TAKEN);
            return result;
        }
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
            if (!exchange.hasEnded()) {
                // Turned rows of a decoder that holds no more than a few
                // rows: the caller's work need not wait for its end.
                if (!holdsWhole && !prepared && whileDecoding) {
                    prepared = true;
                    whileDecoding(width, height);
                }
                return result;
            }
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
        // A copy made only for the turned rows goes once the textures hold
        // them.
        if (!options.cpuCopy)
            tiledCPU.reset();
        return finish(Progress::LOADED);
    }

    /// Ends the load; a source that failed throws its failure from here on.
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
        if (end == Progress::NOT_TAKEN && failure) {
            thrown = failure;
            std::rethrow_exception(thrown);
        }
        return result;
    }

    bool hasWorkNow()
    {
        if (thrown)
            return true;
        if (result != Progress::RUNNING)
            return false;
        if (!begun)
            return exchange.getHeader() != BandExchange::Header::PENDING || exchange.hasEnded();
        if (afterDecode)
            return upload || exchange.hasEnded() || (!holdsWhole && !prepared && whileDecoding);
        return handing.band || (rowsMade < tileRows && !holdsWhole) || refreshPending() || exchange.hasEnded() ||
               exchange.hasFilled();
    }

    const std::unique_ptr<BandSource> source;
    const Options options;
    BandExchange exchange;
    /// What the source threw, set by the reading thread before it ends, and
    /// thrown by every step once the load has ended.
    std::exception_ptr failure;
    std::exception_ptr thrown;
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
    /// The file's rows are turned or mirrored to make the upright picture.
    bool turned = false;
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
    /// The tiles of the copy brought into memory so far, from the top down,
    /// and whether that has ended.
    std::mutex populateMutex;
    std::condition_variable populateChanged;
    std::uint32_t populatedTiles = 0;
    bool populateEnded = false;
    std::shared_ptr<TiledImageCPU> tiledCPU;
    /// Raised by the source as it delivers, and by the steps as they take
    /// bands on.
    std::atomic<std::uint64_t> delivered{0};
    bool prepared = false;
    std::function<void(unsigned width, unsigned height)> whileDecoding = options.whileDecoding;
};

BandLoad::BandLoad(std::unique_ptr<BandSource> source, Options options)
    : state(std::make_unique<State>(std::move(source), std::move(options)))
{}

BandLoad::~BandLoad() = default;

BandLoad::Progress BandLoad::step(std::chrono::steady_clock::duration budget)
{
    return state->step(budget);
}

void BandLoad::setWhileDecoding(std::function<void(unsigned width, unsigned height)> work)
{
    state->whileDecoding = std::move(work);
}

bool BandLoad::hasWorkNow()
{
    return state->hasWorkNow();
}

std::uint64_t BandLoad::getDelivered()
{
    return state->delivered;
}

bool BandLoad::decoderRuns()
{
    return !state->exchange.hasEnded();
}

void BandLoad::stop()
{
    state->stop();
}

void BandLoad::setStallLimit(std::chrono::steady_clock::duration limit)
{
    state->source->setStallLimit(limit);
}

bool BandLoad::readerEnded()
{
    return state->exchange.hasEnded();
}

std::shared_ptr<TiledImageGPU> BandLoad::takeGPU()
{
    return std::move(state->tiledGPU);
}

std::shared_ptr<TiledImageCPU> BandLoad::takeCPU()
{
    return std::move(state->tiledCPU);
}

std::shared_ptr<MipMappedImage> BandLoad::takeMipMapped()
{
    return std::move(state->mipMapped);
}
} // namespace ProcessingEngine
