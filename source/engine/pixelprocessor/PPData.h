#pragma once

#include <memory>

namespace ProcessingEngine
{
class PixelProcessor;
class PPDataReadAccessor;
class PPDataWriteAccessor;

/// Interface of typed data: anything that can be read or written by the
/// nodes of a program (accessor nodes, variables, and the building handles).
/// Always inherited virtually, so that a class that reaches it through
/// several refinements has one.
class PPData
{
public:
    virtual ~PPData() = default;

    /// A read accessor of the data; a node that is itself a read accessor
    /// answers itself. Write accessors refuse with `PPE_COMPILATION_FAILED`
    /// "Cannot read from a write accessor".
    virtual std::shared_ptr<PPDataReadAccessor> createReadAccessor() const = 0;

    /// A write accessor of the data; a write accessor answers itself. Read
    /// accessors refuse with `PPE_COMPILATION_FAILED` "Cannot write to a read
    /// accessor" (scalar constants: "Cannot write to a constant").
    virtual std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const = 0;

    /// The owning program.
    virtual PixelProcessor* getPixelProcessor() const = 0;

protected:
    PPData() = default;
    PPData(const PPData&) = default;
    PPData& operator=(const PPData&) = default;
};
} // namespace ProcessingEngine
