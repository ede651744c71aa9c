#pragma once

#include "engine/pixelprocessor/PPSharedPtr.h"
#include "engine/pixelprocessor/PPVector.h"
#include "engine/pixelprocessor/PPVectorVariable.h"

namespace ProcessingEngine
{
/// Building handle of a 4-element vector variable: its read and write
/// requests are the variable's.
class PPVectorVariable4Ptr : public PPSharedPtr<PPVectorVariable>, public PPVectorNum<4>
{
public:
    /// A variable of another length throws `PPE_UNKNOWN_ERROR`.
    explicit PPVectorVariable4Ptr(const std::shared_ptr<PPVectorVariable>& variable);
    PPVectorVariable4Ptr(const PPVectorVariable4Ptr&) = default;
    ~PPVectorVariable4Ptr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;
    /// A new read accessor of the variable restricted to `swizzle` (checked
    /// first with `checkSwizzleIndices`).
    std::shared_ptr<PPDataAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    PPVectorVariable4Ptr& operator=(const PPVectorVariable4Ptr&) = delete;
};

/// Creates a 4-element float variable and declares it in the program's
/// current code block.
class PPVectorVariable4FloatPtr : public PPVectorVariable4Ptr
{
public:
    explicit PPVectorVariable4FloatPtr(const std::shared_ptr<PixelProcessor>& program);
    PPVectorVariable4FloatPtr(const PPVectorVariable4FloatPtr&) = default;
    ~PPVectorVariable4FloatPtr() override = default;

    PPVectorVariable4FloatPtr& operator=(const PPVectorVariable4FloatPtr&) = delete;
};
} // namespace ProcessingEngine
