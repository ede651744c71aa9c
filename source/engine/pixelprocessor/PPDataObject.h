#pragma once

#include "engine/pixelprocessor/PPObject.h"

#include <memory>
#include <string>

namespace ProcessingEngine
{
/// A named data object of a program that accessors refer to: a variable or a
/// socket descriptor. Not a node. The declared name ("input", "output", or
/// empty for variables) is used in messages; generated code names the object
/// by its object name.
class PPDataObject : public PPObject
{
public:
    /// A null name becomes the empty name.
    PPDataObject(const char* declaredName, PixelProcessor* owner);
    ~PPDataObject() override = default;

    const std::string& getDeclaredName() const { return declaredName; }

    virtual int getDataType() const = 0;
    virtual int getNumElements() const = 0;
    virtual int getElementType() const = 0;
    /// 1: sockets and variables are never arrays.
    virtual int getArrayLength() const { return 1; }

    /// A copy of the object that belongs to `owner` (with a name drawn from
    /// its counter).
    virtual std::shared_ptr<PPDataObject> clone(PixelProcessor* owner) const = 0;

    const char* getClassName() const override { return "ProcessingEngine::PPDataObject"; }

private:
    std::string declaredName;
};
} // namespace ProcessingEngine
