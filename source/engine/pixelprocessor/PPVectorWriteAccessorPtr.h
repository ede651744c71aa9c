#pragma once

#include "engine/pixelprocessor/PPScalar.h"
#include "engine/pixelprocessor/PPSharedPtr.h"
#include "engine/pixelprocessor/PPVector.h"
#include "engine/pixelprocessor/PPVectorWriteAccessor.h"

namespace ProcessingEngine
{
class PPOutputAccessor;

/// Holds a vector write accessor; the base of the fixed-length write handles
/// (the building-handle rules are in PPScalarConstantPtr.h).
class PPVectorWriteAccessorPtr : public PPSharedPtr<PPVectorWriteAccessor>
{
public:
    explicit PPVectorWriteAccessorPtr(const std::shared_ptr<PPVectorWriteAccessor>& accessor);
    PPVectorWriteAccessorPtr(const PPVectorWriteAccessorPtr&) = default;
    virtual ~PPVectorWriteAccessorPtr() = default;

protected:
    /// Appends `target` = `source` to the program's current code block; a
    /// source of another program is refused with `PPE_OBJECT_ERROR` "Cannot
    /// copy data from the data objects that belong to different pixel
    /// processors." and nothing is made.
    void assign(const PPData& source) const;
};

/// A write handle of one element.
class PPVectorWriteAccessor1Ptr : public PPVectorWriteAccessorPtr, public PPScalar
{
public:
    explicit PPVectorWriteAccessor1Ptr(const std::shared_ptr<PPVectorWriteAccessor>& accessor);
    PPVectorWriteAccessor1Ptr(const PPVectorWriteAccessor1Ptr&) = default;
    ~PPVectorWriteAccessor1Ptr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;

    /// Appends the assignment of `source` to this element.
    PPVectorWriteAccessor1Ptr& operator=(const PPScalar& source);
    PPVectorWriteAccessor1Ptr& operator=(const PPVectorWriteAccessor1Ptr&) = delete;
};

/// A write handle of three elements.
class PPVectorWriteAccessor3Ptr : public PPVectorWriteAccessorPtr, public PPVectorNum<3>
{
public:
    explicit PPVectorWriteAccessor3Ptr(const std::shared_ptr<PPVectorWriteAccessor>& accessor);
    PPVectorWriteAccessor3Ptr(const PPVectorWriteAccessor3Ptr&) = default;
    ~PPVectorWriteAccessor3Ptr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;
    std::shared_ptr<PPDataAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    /// Appends the assignment of `source` to these elements.
    PPVectorWriteAccessor3Ptr& operator=(const PPVectorNum<3>& source);
    PPVectorWriteAccessor3Ptr& operator=(const PPVectorWriteAccessor3Ptr&) = delete;
};

/// One element of an output socket (`PPOutputDataTypeDescriptorPtr::a`).
class PPOutputAccessor1Ptr : public PPVectorWriteAccessor1Ptr
{
public:
    explicit PPOutputAccessor1Ptr(const std::shared_ptr<PPOutputAccessor>& accessor);
    ~PPOutputAccessor1Ptr() override = default;
    using PPVectorWriteAccessor1Ptr::operator=;
};

/// Three elements of an output socket (`PPOutputDataTypeDescriptorPtr::rgb`).
class PPOutputAccessor3Ptr : public PPVectorWriteAccessor3Ptr
{
public:
    explicit PPOutputAccessor3Ptr(const std::shared_ptr<PPOutputAccessor>& accessor);
    ~PPOutputAccessor3Ptr() override = default;
    using PPVectorWriteAccessor3Ptr::operator=;
};
} // namespace ProcessingEngine
