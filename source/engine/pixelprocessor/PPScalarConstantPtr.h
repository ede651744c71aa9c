#pragma once

#include "engine/pixelprocessor/PPScalar.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPSharedPtr.h"

#include <memory>

/// Building handles. A handle names one piece of data of a program, knows its
/// shape when the client is compiled, and turns the client's operations into
/// nodes. Shared rules: copying a handle copies its node pointer; every
/// `PPData` operation forwards to the node; the component count of a wrapped
/// accessor is checked when the handle is made (`PPE_UNKNOWN_ERROR` "Invalid
/// swizzle indices in <handle constructor>, end up with a vector of the wrong
/// size."); assignment operators append an assignment statement to the
/// program's current code block and refuse sources of another program
/// (`PPE_OBJECT_ERROR`). A program passed as a pointer must be owned by a
/// shared pointer.

namespace ProcessingEngine
{
/// Handle of a scalar constant.
class PPScalarConstantPtr : public PPSharedPtr<PPScalarConstant>, public PPScalar
{
public:
    explicit PPScalarConstantPtr(const std::shared_ptr<PPScalarConstant>& constant);
    PPScalarConstantPtr(const PPScalarConstantPtr&) = default;
    ~PPScalarConstantPtr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;

    PPScalarConstantPtr& operator=(const PPScalarConstantPtr&) = delete;
};

/// A new float constant of the program.
class PPScalarConstantFloatPtr : public PPScalarConstantPtr
{
public:
    PPScalarConstantFloatPtr(float value, PixelProcessor* program);
    PPScalarConstantFloatPtr(float value, const std::shared_ptr<PixelProcessor>& program);
    ~PPScalarConstantFloatPtr() override = default;
};

/// A new int constant of the program.
class PPScalarConstantIntPtr : public PPScalarConstantPtr
{
public:
    PPScalarConstantIntPtr(int value, PixelProcessor* program);
    PPScalarConstantIntPtr(int value, const std::shared_ptr<PixelProcessor>& program);
    ~PPScalarConstantIntPtr() override = default;
};
} // namespace ProcessingEngine
