#pragma once

#include "engine/pixelprocessor/PPDataObject.h"

#include <memory>

namespace ProcessingEngine
{
class PPConstant;

/// Named storage of a program, declared in a code block. Never an expression
/// itself: expressions read it through variable read accessors and
/// assignments write it through variable write accessors.
class PPVariable : public PPDataObject
{
public:
    PPVariable(const char* declaredName, PixelProcessor* owner);
    ~PPVariable() override = default;

    /// A new constant of the variable's type whose every element is zero
    /// (false, 0, 0.0), in the variable's program: the value the constant
    /// interpreter reads before the variable is assigned.
    virtual std::shared_ptr<PPConstant> createDefaultValue() const = 0;

    const char* getClassName() const override { return "ProcessingEngine::PPVariable"; }
};
} // namespace ProcessingEngine
