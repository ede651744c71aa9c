#include "foundation/StreamedJPEGLoader.h"

#include "foundation/BandLoad.h"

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

/// A JPEG photograph's rows for a band load: the decompressor with the
/// admission rules, from the file's header on.
class JPEGBandSource : public BandSource
{
public:
    JPEGBandSource(std::string path, std::chrono::steady_clock::duration stallLimit) : path(std::move(path))
    {
        if (stallLimit != std::chrono::steady_clock::duration{})
            decoder.guard.setStallLimit(stallLimit);
    }

    void watch(std::atomic<std::uint64_t>* delivered) override { decoder.guard.delivered = delivered; }

    bool open(Header& header) override
    {
        try {
            if (!openDecoder(path, decoder))
                return false;
        } catch (...) {
            return false;
        }
        header.width = decoder.info.image_width;
        header.height = decoder.info.image_height;
        // As the image library's bitmaps hold three components: blue first.
        header.format = PF_BGR;
        header.type = PET_UINT8;
        header.holdsWholePicture = decoder.guard.holdsWholePicture();
        header.orientation = decoder.guard.orientation;
        return true;
    }
    bool start() override
    {
        if (!decoder.guarded([&] { jpeg_start_decompress(&decoder.info); }))
            return false;
        // Its scans may run beside a first look's, which holds as much again:
        // the rows come once no first look is under way.
        return !decoder.guard.holdsWholePicture() || decoder.guard.awaitWholePictureTurn();
    }
    bool read(std::uint8_t* const* rows, unsigned count) override
    {
        jpeg_decompress_struct* info = &decoder.info;
        std::vector<JSAMPROW> pointers(rows, rows + count);
        return decoder.guarded([&] {
            unsigned done = 0;
            while (done < count)
                done += jpeg_read_scanlines(info, pointers.data() + done, count - done);
        });
    }
    bool finish() override
    {
        return decoder.guarded([&] { jpeg_finish_decompress(&decoder.info); });
    }
    void end() override { decoder.guard.letGo(); }
    void stop() override { decoder.guard.stopRequested = true; }
    void setStallLimit(std::chrono::steady_clock::duration limit) override { decoder.guard.setStallLimit(limit); }
    void notAStall(std::chrono::steady_clock::duration waited) override { decoder.guard.notAStall(waited); }

private:
    const std::string path;
    StreamedDecoder decoder;
};
} // namespace

struct StreamedJPEGLoader::RowReader::State
{
    StreamedDecoder decoder;
    bool failed = false;
};

StreamedJPEGLoader::RowReader::RowReader(const std::string& utf8Path) : state(std::make_unique<State>())
{
    StreamedDecoder& decoder = state->decoder;
    // Rows of a picture to be turned upright are not the picture's rows.
    if (!openDecoder(utf8Path, decoder) || !decoder.guard.orientation.isUpright() ||
        !decoder.guarded([&] { jpeg_start_decompress(&decoder.info); }))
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

namespace
{
BandLoad::Options bandOptions(StreamedJPEGLoader::Load::Options options)
{
    BandLoad::Options band;
    band.cpuCopy = options.cpuCopy;
    band.reducedLevels = options.reducedLevels;
    band.whileDecoding = std::move(options.whileDecoding);
    band.beforeRead = std::move(options.beforeRead);
    return band;
}
} // namespace

StreamedJPEGLoader::Load::Load(const std::string& utf8Path, Options options)
    : bands(std::make_unique<BandLoad>(std::make_unique<JPEGBandSource>(utf8Path, options.stallLimit),
                                       bandOptions(options)))
{}

StreamedJPEGLoader::Load::~Load() = default;

StreamedJPEGLoader::Load::Progress StreamedJPEGLoader::Load::step(std::chrono::steady_clock::duration budget)
{
    // The JPEG road's reading never throws: it answers NOT_TAKEN instead.
    switch (bands->step(budget)) {
    case BandLoad::Progress::LOADED:
        return Progress::LOADED;
    case BandLoad::Progress::NOT_TAKEN:
        return Progress::NOT_TAKEN;
    default:
        return Progress::RUNNING;
    }
}

void StreamedJPEGLoader::Load::setWhileDecoding(std::function<void(unsigned width, unsigned height)> work)
{
    bands->setWhileDecoding(std::move(work));
}

bool StreamedJPEGLoader::Load::hasWorkNow()
{
    return bands->hasWorkNow();
}

std::uint64_t StreamedJPEGLoader::Load::getDelivered()
{
    return bands->getDelivered();
}

bool StreamedJPEGLoader::Load::decoderRuns()
{
    return bands->decoderRuns();
}

void StreamedJPEGLoader::Load::stop()
{
    bands->stop();
}

void StreamedJPEGLoader::Load::setStallLimit(std::chrono::steady_clock::duration limit)
{
    bands->setStallLimit(limit);
}

bool StreamedJPEGLoader::Load::readerEnded()
{
    return bands->readerEnded();
}

std::shared_ptr<TiledImageGPU> StreamedJPEGLoader::Load::takeGPU()
{
    return bands->takeGPU();
}

std::shared_ptr<TiledImageCPU> StreamedJPEGLoader::Load::takeCPU()
{
    return bands->takeCPU();
}

std::shared_ptr<MipMappedImage> StreamedJPEGLoader::Load::takeMipMapped()
{
    return bands->takeMipMapped();
}

} // namespace ProcessingEngine
