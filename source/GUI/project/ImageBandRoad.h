#pragma once

#include "foundation/JPEGRowEncoder.h"

#include <memory>
#include <string>

namespace ProcessingEngine
{
class ImageOperator;
}

namespace GUI
{
/// A JPEG photograph read, corrected and written again as a JPEG without
/// ever holding the whole picture: a thread decodes bands of rows, the
/// OpenGL thread uploads each into one band-sized texture (made once and
/// reused, so no picture-sized memory is ever first touched), runs the
/// operator over it and reads it back, and a second thread compresses the
/// rows while the next band is decoded and processed. The bytes written are
/// those of opening the picture whole, processing it and saving it at scale
/// 1 without crop or turn.
///
/// Only for what it can do exactly so: a file the streamed JPEG loader
/// reads, and an operator (or a network of one operator) that computes each
/// output pixel from the same input pixel alone, as the colour filters do.
/// Everything else answers false and is left to the whole-picture road.
class ImageBandRoad
{
public:
    /// Opens the file and starts decoding it on a thread of its own, some
    /// bands ahead of the processing (no OpenGL here), so that the caller can
    /// make its OpenGL context and its operator meanwhile.
    explicit ImageBandRoad(const std::string& utf8Path);
    /// Stops the decoding and waits for its thread.
    ~ImageBandRoad();
    ImageBandRoad(const ImageBandRoad&) = delete;
    ImageBandRoad& operator=(const ImageBandRoad&) = delete;

    /// Whether every output pixel of `op` depends on the input pixel at the
    /// same place alone: its tiled-image driver reads a fixed window of
    /// reach 0 and scale 1 from its one input into its one output. A network
    /// answers for the one operator it holds; a network of several answers
    /// false.
    static bool takesOperator(ProcessingEngine::ImageOperator& op);

    /// Runs `op` over the picture and hands the JPEG of `quality` (as
    /// `JPEGRowEncoder` takes it) to `sink`, which is called on the
    /// compressing thread, never on two threads at once. Once per road, on
    /// the thread with the OpenGL context current.
    ///
    /// False when the file is not one this road reads, when `op` is not one
    /// it takes, when the picture is wider than a texture can be, or when
    /// the decoding gave up along the way (a damaged file, which the general
    /// loader may still read): the sink may then have had the start of an
    /// unfinished file, which the caller throws away before it takes the
    /// whole-picture road. Failures of OpenGL and of the operator pass
    /// through; a sink that answers false or a failing encoder throws
    /// `FileSaveException` as `JPEGRowEncoder` does.
    bool run(ProcessingEngine::ImageOperator& op, int quality, const ProcessingEngine::JPEGRowEncoder::Sink& sink);

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace GUI
