#pragma once

#include "engine/pixelprocessor/PPScalar.h"
#include "engine/pixelprocessor/PPSharedPtr.h"
#include "engine/pixelprocessor/PPVector.h"
#include "engine/pixelprocessor/PPVectorReadAccessor.h"

namespace ProcessingEngine
{
class PPVectorVariableReadAccessor;

/// Holds a vector read accessor; the base of the fixed-length read handles
/// (the building-handle rules are in PPScalarConstantPtr.h).
class PPVectorReadAccessorPtr : public PPSharedPtr<PPVectorReadAccessor>
{
public:
    explicit PPVectorReadAccessorPtr(const std::shared_ptr<PPVectorReadAccessor>& accessor);
    PPVectorReadAccessorPtr(const PPVectorReadAccessorPtr&) = default;
    virtual ~PPVectorReadAccessorPtr() = default;
};

/// A read handle of one element: a scalar.
class PPVectorReadAccessor1Ptr : public PPVectorReadAccessorPtr, public PPScalar
{
public:
    explicit PPVectorReadAccessor1Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor);
    PPVectorReadAccessor1Ptr(const PPVectorReadAccessor1Ptr&) = default;
    ~PPVectorReadAccessor1Ptr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;

    PPVectorReadAccessor1Ptr& operator=(const PPVectorReadAccessor1Ptr&) = delete;

protected:
    PPVectorReadAccessor1Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor, const char* handleName);
};

/// A read handle of three elements.
class PPVectorReadAccessor3Ptr : public PPVectorReadAccessorPtr, public PPVectorNum<3>
{
public:
    explicit PPVectorReadAccessor3Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor);
    PPVectorReadAccessor3Ptr(const PPVectorReadAccessor3Ptr&) = default;
    ~PPVectorReadAccessor3Ptr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;
    std::shared_ptr<PPDataAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    PPVectorReadAccessor3Ptr& operator=(const PPVectorReadAccessor3Ptr&) = delete;

protected:
    PPVectorReadAccessor3Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor, const char* handleName);
};

/// A read handle of four elements.
class PPVectorReadAccessor4Ptr : public PPVectorReadAccessorPtr, public PPVectorNum<4>
{
public:
    explicit PPVectorReadAccessor4Ptr(const std::shared_ptr<PPVectorReadAccessor>& accessor);
    PPVectorReadAccessor4Ptr(const PPVectorReadAccessor4Ptr&) = default;
    ~PPVectorReadAccessor4Ptr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;
    std::shared_ptr<PPDataAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    PPVectorReadAccessor4Ptr& operator=(const PPVectorReadAccessor4Ptr&) = delete;
};

/// A one-element read of a variable (made by `PPVectorVariable4Ptr::r` and its
/// siblings).
class PPVectorVariableReadAccessor1Ptr : public PPVectorReadAccessor1Ptr
{
public:
    explicit PPVectorVariableReadAccessor1Ptr(const std::shared_ptr<PPVectorVariableReadAccessor>& accessor);
    ~PPVectorVariableReadAccessor1Ptr() override = default;
};

/// A three-element read of a variable (made by `PPVectorVariable4Ptr::rgb`).
class PPVectorVariableReadAccessor3Ptr : public PPVectorReadAccessor3Ptr
{
public:
    explicit PPVectorVariableReadAccessor3Ptr(const std::shared_ptr<PPVectorVariableReadAccessor>& accessor);
    ~PPVectorVariableReadAccessor3Ptr() override = default;
};

/// A new float vector cast of the program of `y`: (x, y, z, a float constant
/// w), made in that order (the constant first).
class PPVectorCastOperation4FloatPtr : public PPVectorReadAccessor4Ptr
{
public:
    PPVectorCastOperation4FloatPtr(const PPScalar& x, const PPScalar& y, const PPScalar& z, float w);
    ~PPVectorCastOperation4FloatPtr() override = default;
};
} // namespace ProcessingEngine
