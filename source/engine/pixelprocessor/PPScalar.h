#pragma once

#include "engine/pixelprocessor/PPData.h"
#include "foundation/EnableSharedFromThis.h"

namespace ProcessingEngine
{
/// Typed data of one element. Has a self-pointer base of its own, which its
/// node classes share with `PPObject` (one self-pointer per object).
class PPScalar : public virtual PPData, public EnableSharedFromThis<PPScalar>
{
public:
    explicit PPScalar(int elementType) : elementType(elementType) {}
    ~PPScalar() override = default;

    virtual int getElementType() const { return elementType; }

protected:
    PPScalar(const PPScalar&) = default;
    PPScalar& operator=(const PPScalar&) = default;

    int elementType;
};
} // namespace ProcessingEngine
