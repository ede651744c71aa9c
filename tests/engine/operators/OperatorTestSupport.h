#pragma once

#include "engine/operators/ImageOperator.h"
#include "engine/operators/OperatorException.h"
#include "foundation/Image.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OperatorTest
{
using ProcessingEngine::Image;
using ProcessingEngine::ImageOperator;

/// An image that only has a size, a format and an element type: enough for
/// the operator's bookkeeping, which never touches pixels. Every pixel
/// operation is a no-op.
class StubImage : public Image
{
public:
    StubImage(unsigned width, unsigned height, ProcessingEngine::PixelFormat format = ProcessingEngine::PF_RGBA,
              ProcessingEngine::PixelElementType type = ProcessingEngine::PET_FLOAT)
        : Image(width, height, format, type, nullptr)
    {}

    void drawGL(double, double, double, double, double, double, double, double) override {}
    void drawGL(double, double, double, double) override {}
    void drawGLMatrix2x2(double, double, double, double, double, double, const double*, double, bool) override {}
    // The new stub keeps the requested size, format and element type; the colour space is dropped.
    std::shared_ptr<Image> createImage(unsigned width, unsigned height, ProcessingEngine::PixelFormat format,
                                       ProcessingEngine::PixelElementType type,
                                       std::shared_ptr<ProcessingEngine::RGBColourSpace>) override
    {
        return std::make_shared<StubImage>(width, height, format, type);
    }
    ProcessingEngine::ImageLocation getLocation() const override { return ProcessingEngine::IL_CPU; }
    bool isTiled() const override { return false; }
    bool isMipMapped() const override { return false; }
    void copy(Image&) override {}
    void copyRegion(Image&, int, int, int, int, int, int) override {}
    void copyScaled(Image&, double, double) override {}
    void copyRegionScaled(Image&, double, double, double, double, unsigned, unsigned, double, double) override {}
    void copyTransformed(Image&, double, double, const double*, double, bool) override {}
    void copyRegionTransformed(Image&, double, double, double, double, double, double, const double*, double,
                               bool) override
    {}
    void clear() override {}
};

/// One call of a window operation: the window and the images it got.
struct WindowCall
{
    // record fills this struct from a braced list, so the order of the members matters.
    std::string operation;
    int sourceX, sourceY, width, height, destX, destY;
    // Borrowed pointers, good for comparing addresses. Recording a call does not keep its images
    // alive, so the test must hold them for as long as it looks through these.
    std::vector<Image*> inputs;
    std::vector<Image*> outputs;
};

/// An operator that records every window it is asked to process.
class RecordingOperator : public ImageOperator
{
public:
    RecordingOperator(unsigned numInputs, unsigned numOutputs,
                      std::shared_ptr<ProcessingEngine::ImOpTiledImageDriver> driver = nullptr)
        : ImageOperator(numInputs, numOutputs, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, std::move(driver))
    {}

    using ImageOperator::setSocketType;
    using ImageOperator::uniformParameterList;

    void processWindow(int sx, int sy, int w, int h, int dx, int dy, Image** inputs, Image** outputs) override
    {
        record("processWindow", sx, sy, w, h, dx, dy, inputs, outputs);
    }
    void processWindowChecked(int sx, int sy, int w, int h, int dx, int dy, Image** inputs, Image** outputs) override
    {
        record("processWindowChecked", sx, sy, w, h, dx, dy, inputs, outputs);
    }
    // Keeps the flag and the three numbers only; the buffer arrays are ignored, so a test cannot
    // tell from a hook which buffers were passed.
    void ioBuffersCleared(std::shared_ptr<Image>*, std::shared_ptr<Image>*, bool all, int a, int b, int c) override
    {
        clearedHooks.push_back({all, a, b, c});
    }
    // Accepts every image, so no test fails because the operator turned one down.
    bool canUseImage(Image*) override { return true; }

    struct ClearedHook
    {
        bool all;
        int a, b, c;
    };
    std::vector<WindowCall> calls;
    std::vector<ClearedHook> clearedHooks;

private:
    // Reads one entry per socket, so the arrays must hold at least getNumInputs() and
    // getNumOutputs() pointers. Null entries are stored as they are. The copies matter because the
    // caller's arrays may change or go away after the call.
    void record(const char* operation, int sx, int sy, int w, int h, int dx, int dy, Image** inputs, Image** outputs)
    {
        WindowCall call{operation, sx, sy, w, h, dx, dy, {}, {}};
        for (unsigned i = 0; i < getNumInputs(); ++i) {
            call.inputs.push_back(inputs[i]);
        }
        for (unsigned j = 0; j < getNumOutputs(); ++j) {
            call.outputs.push_back(outputs[j]);
        }
        calls.push_back(call);
    }
};

/// Runs `call`, which must throw an `OperatorException` with this title and
/// these details.
inline void expectOperatorException(
    const std::function<void()>& call, const std::string& details,
    const std::string& title = "An error occurred whilst using an operator. Please submit a bug report")
{
    // Other exception types are not caught here and reach GoogleTest, which reports them as
    // failures of the whole test. A call that returns normally is a non-fatal failure, so the test
    // goes on.
    try {
        call();
        ADD_FAILURE() << "no exception; expected \"" << details << "\"";
    } catch (const ProcessingEngine::OperatorException& e) {
        EXPECT_EQ(e.getTitle(), title);
        // An exception without details compares as an empty string, and getDetails() is not called
        // on it.
        EXPECT_EQ(e.hasDetails() ? e.getDetails() : std::string(), details);
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
    }
}
} // namespace OperatorTest
