#pragma once

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPMatrixReadAccessor.h"

#include <cstdint>

namespace ProcessingEngine
{
/// A square matrix constant of size 2 to 4, or one element of it. The data is
/// always the whole matrix, column by column; element indices select what is
/// visible.
class PPMatrixConstant : public PPConstant, public PPMatrixReadAccessor
{
public:
    /// `size` x `size` elements of `elementType` in storage order (column by
    /// column). A size above 4 throws `PPE_UNKNOWN_ERROR` "Cannot create a
    /// matrix constant of size greater than 4", below 2 "Cannot create a matrix
    /// constant of size less than 2"; an element type outside 1 to 4 "Invalid
    /// variable sub-element type passed to
    /// ProcessingEngine::PPMatrixConstant::PPMatrixConstant".
    PPMatrixConstant(int elementType, const void* values, int size, PixelProcessor* owner);
    /// As above, showing element (`row`, `column`); each must lie in 0 ..
    /// size - 1 ("Matrix element indices outside the matrix").
    PPMatrixConstant(int elementType, const void* values, int size, int8_t row, int8_t column, PixelProcessor* owner);
    PPMatrixConstant(const float* values, int size, PixelProcessor* owner);
    PPMatrixConstant(const double* values, int size, PixelProcessor* owner);
    /// Copy form: same element type, size, shared index accessors and bytes,
    /// owned by `owner`.
    PPMatrixConstant(PixelProcessor* owner, const PPMatrixConstant& source);
    ~PPMatrixConstant() override = default;

    /// A float or double matrix from 4, 9 or 16 values given row by row
    /// (stored column by column); another count throws `PPE_UNKNOWN_ERROR`.
    static std::shared_ptr<PPMatrixConstant> fromRows(const float* values, int count, PixelProcessor* owner);
    static std::shared_ptr<PPMatrixConstant> fromRows(const double* values, int count, PixelProcessor* owner);
    /// A matrix of zeros (false, 0, 0.0f or 0.0).
    static std::shared_ptr<PPMatrixConstant> createZero(int elementType, int size, PixelProcessor* owner);

    /// `PixelProcessorImpl::generateConstantRead`, or with element indices
    /// `PixelProcessorImpl::generateMatrixConstantElementRead`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;

    /// A new constant showing one element of this whole matrix. The element
    /// of an element is refused with `PPE_UNKNOWN_ERROR` "Corrupt vector
    /// constant data".
    std::shared_ptr<PPDataReadAccessor> element(const std::shared_ptr<PPDataReadAccessor>& row,
                                                const std::shared_ptr<PPDataReadAccessor>& column) const override;
    /// As above with constant indices, checked against the size.
    std::shared_ptr<PPDataReadAccessor> element(int row, int column) const override;
    using PPMatrixReadAccessor::element;

    const char* getClassName() const override { return "ProcessingEngine::PPMatrixConstant"; }

private:
    /// Passkey of the element forms, which only `element` uses.
    struct ElementOf
    {
        explicit ElementOf() = default;
    };

public:
    PPMatrixConstant(ElementOf, const PPMatrixConstant& source, int8_t row, int8_t column);
    PPMatrixConstant(ElementOf, const PPMatrixConstant& source, const std::shared_ptr<PPDataReadAccessor>& row,
                     const std::shared_ptr<PPDataReadAccessor>& column);
};
} // namespace ProcessingEngine
