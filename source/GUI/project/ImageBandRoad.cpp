#include "GUI/project/ImageBandRoad.h"

#include "engine/operators/ImOpTiledImageDriver.h"
#include "engine/operators/ImageOperatorGPU.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "engine/operators/ImageOperatorNetworkConnection.h"
#include "engine/operators/ImageOperatorNetworkNode.h"
#include "foundation/Exception.h"
#include "foundation/GLAttribScope.h"
#include "foundation/GLException.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageGPU.h"
#include "foundation/StreamedJPEGLoader.h"

#include <GL/glew.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace GUI
{
using namespace ProcessingEngine;

namespace
{
/// Rows of a band: a few dozen bands for a photograph, so that decoding,
/// processing and compressing overlap closely, each large enough that a
/// band's hand-overs and draw cost nothing next to its pixels.
constexpr unsigned kBandRows = 128;
/// Decoded rows may run this far ahead of the processing (while the caller
/// makes its OpenGL context, the first bands wait here).
constexpr std::size_t kAheadBytes = std::size_t(32) << 20;
/// Bands between the processing and the compressing thread.
constexpr unsigned kOutputBands = 3;
constexpr unsigned kRowsPerCall = 16;

/// A first-in first-out hand-over between two threads that either side can
/// stop: a stopped queue hands nothing more out.
template <class T>
class Handover
{
public:
    void put(T item)
    {
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(item);
        changed.notify_all();
    }

    /// Waits for an item; false once stopped.
    bool take(T& item)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !items.empty() || stopped; });
        if (stopped)
            return false;
        item = items.front();
        items.pop_front();
        return true;
    }

    /// An item if one is there, without waiting.
    bool poll(T& item)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped || items.empty())
            return false;
        item = items.front();
        items.pop_front();
        return true;
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }

    bool isStopped()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopped;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> items;
    bool stopped = false;
};

/// Rows of pixels; not cleared when made, since every byte used is written
/// first (clearing would touch the new memory twice).
struct Band
{
    explicit Band(std::size_t bytes) : pixels(new std::uint8_t[bytes]) {}
    std::unique_ptr<std::uint8_t[]> pixels;
    unsigned rows = 0;
};

/// The one operator that decides what each output pixel reads.
ImageOperator* deciding(ImageOperator& op)
{
    auto* network = dynamic_cast<ImageOperatorNetwork*>(&op);
    if (!network)
        return &op;
    if (network->getNumOperators() != 1 || !network->isComplete())
        return nullptr;
    const auto connection = network->getBoundaryNode()->getOutputConnection(0);
    const auto node = connection ? connection->getDestination(0, nullptr) : nullptr;
    return node ? node->getOperator().get() : nullptr;
}
} // namespace

struct ImageBandRoad::State
{
    explicit State(const std::string& path) : path(path) {}

    const std::string path;
    /// Whether `run` was called: the rows are read once.
    bool ran = false;

    // The header, as the reading thread found it.
    std::mutex headerMutex;
    std::condition_variable headerRead;
    bool headerDone = false;
    unsigned width = 0;
    unsigned height = 0;

    /// Decoded bands to the processing, and their memory back. A null band
    /// says the decoding gave up.
    Handover<Band*> decoded;
    Handover<Band*> emptied;
    /// Made and owned by the reading thread.
    std::vector<std::unique_ptr<Band>> bands;
    std::thread reader;

    void read()
    {
        StreamedJPEGLoader::RowReader rows(path);
        {
            std::lock_guard<std::mutex> lock(headerMutex);
            headerDone = true;
            width = rows.getWidth();
            height = rows.getHeight();
            headerRead.notify_all();
        }
        if (!rows.taken())
            return;
        const std::size_t pitch = std::size_t{3} * width;
        const unsigned bandRows = std::min(kBandRows, height);
        const std::size_t most = std::min<std::size_t>(std::max<std::size_t>(kAheadBytes / (pitch * bandRows), 2),
                                                       (height + bandRows - 1) / bandRows);
        std::vector<std::uint8_t*> pointers(bandRows);
        for (unsigned done = 0; done < height;) {
            Band* band = nullptr;
            // A new band only while the processing has none to give back.
            if (!emptied.poll(band)) {
                if (bands.size() < most) {
                    if (emptied.isStopped())
                        return;
                    bands.push_back(std::make_unique<Band>(pitch * bandRows));
                    band = bands.back().get();
                } else if (!emptied.take(band)) {
                    return;
                }
            }
            band->rows = std::min(bandRows, height - done);
            for (unsigned i = 0; i < band->rows; ++i)
                pointers[i] = band->pixels.get() + i * pitch;
            if (!rows.read(pointers.data(), band->rows)) {
                decoded.put(nullptr);
                return;
            }
            done += band->rows;
            decoded.put(band);
        }
    }

    /// The decoding ended by an exception: the processing hears that it gave
    /// up, and one that still waits for the header finds none.
    void gaveUp()
    {
        {
            std::lock_guard<std::mutex> lock(headerMutex);
            headerDone = true;
            headerRead.notify_all();
        }
        decoded.put(nullptr);
    }

    void stopReading()
    {
        emptied.stop();
        decoded.stop();
        if (reader.joinable())
            reader.join();
    }
};

ImageBandRoad::ImageBandRoad(const std::string& utf8Path) : state(std::make_unique<State>(utf8Path))
{
    state->reader = std::thread([this] {
        // An exception that left this thread would end the program.
        try {
            state->read();
        } catch (...) {
            state->gaveUp();
        }
    });
}

ImageBandRoad::~ImageBandRoad()
{
    state->stopReading();
}

bool ImageBandRoad::takesOperator(ImageOperator& op)
{
    ImageOperator* decides = deciding(op);
    if (!decides || op.getNumInputs() != 1 || op.getNumOutputs() != 1 || decides->getNumInputs() != 1 ||
        decides->getNumOutputs() != 1 || !dynamic_cast<ImageOperatorGPU*>(decides))
        return false;
    ImOpTIDInputWindow window;
    return decides->getTiledImageDriver()->getFixedInputWindow(0, &window) && window.left == 0 && window.right == 0 &&
           window.top == 0 && window.bottom == 0 && window.xScale == 1.0 && window.yScale == 1.0;
}

bool ImageBandRoad::run(ImageOperator& op, int quality, const JPEGRowEncoder::Sink& sink)
{
    if (state->ran)
        throw Exception(ET_INVALID_PARAMETERS, "GUI::ImageBandRoad::run: the picture was read already");
    state->ran = true;
    {
        std::unique_lock<std::mutex> lock(state->headerMutex);
        state->headerRead.wait(lock, [&] { return state->headerDone; });
    }
    const unsigned width = state->width;
    const unsigned height = state->height;
    if (width == 0 || !takesOperator(op))
        return false;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width > static_cast<unsigned>(largest))
        return false;

    // The band textures, made once: every band is uploaded, processed and
    // read back through the same two.
    const unsigned bandRows = std::min(kBandRows, height);
    auto input = std::make_shared<ImageGPU>(width, bandRows, PF_BGR, PET_UINT8, false, nullptr);
    auto output = std::make_shared<ImageGPU>(width, bandRows, PF_BGR, PET_UINT8, false, nullptr);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};

    // Read back four bytes a pixel, red first: the layout the driver keeps
    // the texels in, copied out fastest and taken by the encoder as it is.
    const std::size_t outputPitch = std::size_t{4} * width;
    std::vector<std::unique_ptr<Band>> outputBands;
    Handover<Band*> processed;
    Handover<Band*> written;
    for (unsigned i = 0; i < kOutputBands; ++i) {
        outputBands.push_back(std::make_unique<Band>(outputPitch * bandRows));
        written.put(outputBands.back().get());
    }

    // Made here so that a refused picture throws on this thread.
    JPEGRowEncoder encoder(width, height, PF_RGBA, quality, sink);
    std::exception_ptr encodeError;
    std::thread compressor([&] {
        try {
            const std::uint8_t* pointers[kRowsPerCall];
            unsigned done = 0;
            Band* band = nullptr;
            while (done < height && processed.take(band)) {
                for (unsigned first = 0; first < band->rows;) {
                    const unsigned count = std::min(kRowsPerCall, band->rows - first);
                    for (unsigned i = 0; i < count; ++i)
                        pointers[i] = band->pixels.get() + (first + i) * outputPitch;
                    encoder.writeRows(pointers, count);
                    first += count;
                }
                done += band->rows;
                written.put(band);
            }
            if (done == height)
                encoder.finish();
        } catch (...) {
            encodeError = std::current_exception();
        }
        written.stop();
    });
    struct Join
    {
        Handover<Band*>& processed;
        std::thread& compressor;
        ~Join()
        {
            processed.stop();
            if (compressor.joinable())
                compressor.join();
        }
    } join{processed, compressor};

    bool decodedWhole = true;
    {
        GLAttribScope saved(GL_TEXTURE_BIT, GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        // The band's rows go to the texture top row first at row 0 and come
        // back in the same order: an operator that reads each pixel alone
        // never sees which way up they are.
        for (unsigned done = 0; done < height;) {
            Band* band = nullptr;
            if (!state->decoded.take(band) || !band) {
                decodedWhole = false;
                break;
            }
            const unsigned rows = band->rows;
            glBindTexture(input->getTarget(), input->getTexture());
            glTexSubImage2D(input->getTarget(), 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(rows),
                            GL_BGR, GL_UNSIGNED_BYTE, band->pixels.get());
            state->emptied.put(band);
            op.processWindowChecked(0, 0, static_cast<int>(width), static_cast<int>(rows), 0, 0, inputs, outputs);
            Band* out = nullptr;
            if (!written.take(out))
                break; // the compressor failed: its error is thrown below
            glBindTexture(output->getTarget(), output->getTexture());
            glGetTexImage(output->getTarget(), 0, GL_RGBA, GL_UNSIGNED_BYTE, out->pixels.get());
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR)
                throw glErrorException(error);
            out->rows = rows;
            processed.put(out);
            done += rows;
        }
    }
    if (!decodedWhole) {
        processed.stop();
        compressor.join();
        return false;
    }
    compressor.join();
    if (encodeError)
        std::rethrow_exception(encodeError);
    return true;
}
} // namespace GUI
