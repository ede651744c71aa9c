#pragma once

#include "engine/operators/ImOpTIDFixedInputWindow.h"
#include "engine/operators/ImageOperator.h"
#include "engine/operators/OperatorException.h"
#include "engine/pixelprocessor/DTDImage.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace NetworkTest
{
using namespace ProcessingEngine;

/// One call an operator of a test network received, in the order of all
/// calls to the operators sharing the log.
struct NetworkCall
{
    std::string op;
    std::string operation;
    int sourceX = 0, sourceY = 0, width = 0, height = 0, destX = 0, destY = 0;
    int level = 0;
    bool fast = false;
    Image** inputArray = nullptr;
    Image** outputArray = nullptr;
    MipMappedImage** mipInputArray = nullptr;
    MipMappedImage** mipOutputArray = nullptr;
    std::vector<Image*> inputs;
    std::vector<Image*> outputs;
};

using NetworkCallLog = std::vector<NetworkCall>;

/// A member operator for networks: sockets "in0".., "out0".. of `DTDImage`
/// (or the input type given), a driver that reads a fixed window of every
/// input (or the default driver, which reads none), and a record of every
/// processing, mip and run call in a shared log. It can be told to touch
/// every tile of its tiled outputs for writing (as a real operator's write
/// would allocate them) and to throw from its work or from the start of a run.
class NetworkTestOperator : public ImageOperator
{
public:
    NetworkTestOperator(std::string name, unsigned numInputs, unsigned numOutputs, NetworkCallLog* log,
                        bool fixedWindow = true, std::shared_ptr<DataTypeDescriptor> inputType = nullptr)
        : ImageOperator(numInputs, numOutputs, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        fixedWindow ? std::make_shared<ImOpTIDFixedInputWindow>(numInputs, numOutputs) : nullptr),
          name(std::move(name)), log(log)
    {
        if (!inputType) {
            inputType = std::make_shared<DTDImage>();
        }
        for (unsigned i = 0; i < numInputs; ++i) {
            setSocketType(1, i, inputType, ("in" + std::to_string(i)).c_str());
        }
        for (unsigned j = 0; j < numOutputs; ++j) {
            setSocketType(2, j, std::make_shared<DTDImage>(), ("out" + std::to_string(j)).c_str());
        }
    }

    void processWindow(int sx, int sy, int w, int h, int dx, int dy, Image** inputs, Image** outputs) override
    {
        record("processWindow", sx, sy, w, h, dx, dy, inputs, outputs);
    }
    void processWindowChecked(int sx, int sy, int w, int h, int dx, int dy, Image** inputs, Image** outputs) override
    {
        record("processWindowChecked", sx, sy, w, h, dx, dy, inputs, outputs);
        if (throwOnProcess) {
            throw OperatorException(OE_OPERATOR_ERROR, name + " failed");
        }
        for (unsigned j = 0; j < getNumOutputs() && writeTiles; ++j) {
            if (auto* tiled = dynamic_cast<TiledImage*>(outputs[j])) {
                for (std::uint32_t t = 0; t < tiled->getTileCount(); ++t) {
                    tiled->getTileByIdx(t, TA_WRITE);
                }
            }
        }
    }
    void processWindowMip(int x, int y, int level, int w, int h, int dx, int dy, MipMappedImage** inputs,
                          MipMappedImage** outputs, bool fast) override
    {
        NetworkCall call;
        call.op = name;
        call.operation = "processWindowMip";
        call.sourceX = x;
        call.sourceY = y;
        call.level = level;
        call.width = w;
        call.height = h;
        call.destX = dx;
        call.destY = dy;
        call.fast = fast;
        call.mipInputArray = inputs;
        call.mipOutputArray = outputs;
        log->push_back(call);
    }
    void beginProgressiveProcess(Image*, unsigned, unsigned, PixelFormat, PixelElementType, int, int, int, int) override
    {
        NetworkCall call;
        call.op = name;
        call.operation = "begin";
        log->push_back(call);
        if (throwOnBegin) {
            throw OperatorException(OE_OPERATOR_ERROR, name + " cannot begin");
        }
    }
    void endProgressiveProcess() override
    {
        NetworkCall call;
        call.op = name;
        call.operation = "end";
        log->push_back(call);
    }
    bool canUseImage(Image*) override { return true; }

    using ImageOperator::setSocketType;

    bool throwOnProcess = false;
    bool throwOnBegin = false;
    bool writeTiles = false;

private:
    void record(const char* operation, int sx, int sy, int w, int h, int dx, int dy, Image** inputs, Image** outputs)
    {
        NetworkCall call;
        call.op = name;
        call.operation = operation;
        call.sourceX = sx;
        call.sourceY = sy;
        call.width = w;
        call.height = h;
        call.destX = dx;
        call.destY = dy;
        call.inputArray = inputs;
        call.outputArray = outputs;
        for (unsigned i = 0; i < getNumInputs(); ++i) {
            call.inputs.push_back(inputs[i]);
        }
        for (unsigned j = 0; j < getNumOutputs(); ++j) {
            call.outputs.push_back(outputs[j]);
        }
        log->push_back(call);
    }

    std::string name;
    NetworkCallLog* log;
};

/// "A.processWindowChecked", "B.begin", ... for every entry of the log.
inline std::vector<std::string> callNames(const NetworkCallLog& log)
{
    std::vector<std::string> names;
    for (const auto& call : log) {
        names.push_back(call.op + "." + call.operation);
    }
    return names;
}
} // namespace NetworkTest

namespace NetworkTest
{
/// Runs `call`, which must throw an `OperatorException` with these details.
template <class Call>
void expectOperatorFailure(Call&& call, const std::string& details)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected \"" << details << "\"";
    } catch (const ProcessingEngine::OperatorException& e) {
        EXPECT_EQ(e.getDetails(), details);
    }
}
} // namespace NetworkTest
