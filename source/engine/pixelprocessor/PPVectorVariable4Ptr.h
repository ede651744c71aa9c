#pragma once

#include "engine/pixelprocessor/PPSharedPtr.h"
#include "engine/pixelprocessor/PPVector.h"
#include "engine/pixelprocessor/PPVectorVariable.h"

namespace ProcessingEngine
{
class PPVectorVariableReadAccessor1Ptr;
class PPVectorVariableReadAccessor3Ptr;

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

    /// New reads of one element (red, green, blue, alpha) or of the first
    /// three elements of the variable.
    PPVectorVariableReadAccessor1Ptr r() const;
    PPVectorVariableReadAccessor1Ptr g() const;
    PPVectorVariableReadAccessor1Ptr b() const;
    PPVectorVariableReadAccessor1Ptr a() const;
    PPVectorVariableReadAccessor3Ptr rgb() const;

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

    /// Appends the assignment of `source` to this variable: the source's read
    /// accessor is made first, then the variable's write accessor. A source of
    /// another program is refused with `PPE_OBJECT_ERROR` "Cannot copy data
    /// between variables from different pixel processors" before anything is
    /// made. Assigning another variable handle appends a statement too; a
    /// handle is never re-seated.
    PPVectorVariable4FloatPtr& operator=(const PPVectorNum<4>& source);
    PPVectorVariable4FloatPtr& operator=(const PPVectorVariable4FloatPtr& source);
};
} // namespace ProcessingEngine
