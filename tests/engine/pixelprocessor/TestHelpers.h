#pragma once

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PPOperation.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace LumaretTest
{
/// Runs `action` and checks that it throws a `PixelProcessorException` of
/// `kind` with exactly `details`.
template <class Action>
void expectPPError(Action action, int kind, const std::string& details)
{
    try {
        action();
        ADD_FAILURE() << "no exception; expected \"" << details << "\"";
    } catch (const ProcessingEngine::PixelProcessorException& e) {
        EXPECT_EQ(e.getPPErrorType(), kind) << e.getDetails();
        EXPECT_EQ(e.getDetails(), details);
    }
}
/// Runs `action` and checks that it throws a plain `Exception`, not a
/// `PixelProcessorException`, of `kind` with exactly `details` (and `title`
/// when one is given).
template <class Action>
void expectPlainError(Action action, int kind, const std::string& details, const char* title = nullptr)
{
    try {
        action();
        ADD_FAILURE() << "accepted";
    } catch (const ProcessingEngine::PixelProcessorException&) {
        ADD_FAILURE() << "must be a plain Exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), kind);
        if (title) {
            EXPECT_EQ(e.getTitle(), title);
        }
        EXPECT_EQ(e.getDetails(), details);
    }
}

/// A bare node whose operands the test installs directly.
class ProbeOperation : public ProcessingEngine::PPOperation
{
public:
    explicit ProbeOperation(ProcessingEngine::PixelProcessor* owner) : ProcessingEngine::PPOperation(owner) {}

    void install(std::shared_ptr<ProcessingEngine::PPDataWriteAccessor> target,
                 std::vector<std::shared_ptr<ProcessingEngine::PPDataReadAccessor>> sources)
    {
        writeTarget = std::move(target);
        readOperands = std::move(sources);
    }

    void generateCode(ProcessingEngine::PixelProcessorImpl&, ProcessingEngine::PPCompilerState&) override {}
    std::shared_ptr<ProcessingEngine::PPOperation> clone(ProcessingEngine::PixelProcessor*) const override
    {
        return nullptr;
    }
    std::shared_ptr<ProcessingEngine::PPConstant> evaluate(ProcessingEngine::PixelProcessorInterpreter&, bool,
                                                           bool) override
    {
        return nullptr;
    }
};

} // namespace LumaretTest
