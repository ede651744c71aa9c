/*
 * Checks scalar, vector and matrix constants: their shape and byte layout, the lengths and indices
 * they refuse, and how they are cloned, compared and emitted. A swizzle or a matrix element
 * narrows what a constant shows but leaves the complete stored data in place, so the visible
 * element count and the data size can disagree. Equality works on the visible values together with
 * their element type. The constants are created on the program of the fixture, which also numbers
 * their names.
 */
#include "engine/pixelprocessor/PPConstant.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "foundation/Exception.h"

#include "RecordingGenerator.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

// Copies the complete stored data, so for a swizzled constant the result holds the stored elements
// and not the selected ones. T must have the size of the element type, since the count is the byte
// size divided by sizeof(T). It does not work for bool, because std::vector<bool> has no data().
template <class T>
std::vector<T> valuesOf(const PPConstant& constant)
{
    std::vector<T> values(constant.getDataSize() / sizeof(T));
    std::memcpy(values.data(), constant.getData(), constant.getDataSize());
    return values;
}

class PPConstantTest : public ::testing::Test
{
protected:
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    // The constants take a raw pointer to their program. The fixture's shared pointer keeps that
    // program alive until the test ends.
    PixelProcessor* p() { return program.get(); }
};

TEST_F(PPConstantTest, LayoutAndShapeFollowTheElementType)
{
    const bool bools[3] = {true, false, true};
    const double doubles[3] = {1.0, 2.0, 3.0};
    const float one[1] = {7.0f};
    struct Row
    {
        const char* name;
        std::shared_ptr<PPConstant> constant;
        // numElements counts single values, so a 3 by 3 matrix has 9. dataSize is in bytes: three
        // doubles take 3 * 8 = 24 and nine floats take 9 * 4 = 36.
        int dataType, numElements, elementType, dataSize;
    };
    // The checks after the loop pick rows 4 and 7 by position, so a new row belongs at the end.
    const Row rows[] = {
        {"bool scalar", std::make_shared<PPScalarConstant>(true, p()), PPDT_SCALAR, 1, PPET_BOOL, 1},
        {"int scalar", std::make_shared<PPScalarConstant>(7, p()), PPDT_SCALAR, 1, PPET_INT, 4},
        {"float scalar", std::make_shared<PPScalarConstant>(2.0f, p()), PPDT_SCALAR, 1, PPET_FLOAT, 4},
        {"double scalar", std::make_shared<PPScalarConstant>(2.0, p()), PPDT_SCALAR, 1, PPET_DOUBLE, 8},
        {"bool vec3 takes 3 bytes", std::make_shared<PPVectorConstant>(bools, 3, p()), PPDT_VECTOR, 3, PPET_BOOL, 3},
        {"double vec3", std::make_shared<PPVectorConstant>(doubles, 3, p()), PPDT_VECTOR, 3, PPET_DOUBLE, 24},
        {"one-element vector is a scalar", std::make_shared<PPVectorConstant>(one, 1, p()), PPDT_SCALAR, 1, PPET_FLOAT,
         4},
        {"int zero vec4", PPVectorConstant::createZero(PPET_INT, 4, p()), PPDT_VECTOR, 4, PPET_INT, 16},
        {"float mat3", PPMatrixConstant::createZero(PPET_FLOAT, 3, p()), PPDT_MATRIX, 9, PPET_FLOAT, 36},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.constant->getDataType(), row.dataType);
        EXPECT_EQ(row.constant->getNumElements(), row.numElements);
        EXPECT_EQ(row.constant->getElementType(), row.elementType);
        EXPECT_EQ(row.constant->getDataSize(), row.dataSize);
        // These constants are no arrays, which shows as length 1, and they are backed by neither a
        // data object nor a uniform parameter.
        EXPECT_EQ(row.constant->getArrayLength(), 1);
        EXPECT_EQ(row.constant->getDataObject(), nullptr);
        EXPECT_EQ(row.constant->getUniformParameter(), nullptr);
    }
    EXPECT_EQ(valuesOf<int>(*rows[7].constant), (std::vector<int>{0, 0, 0, 0}));
    // Bools are stored one byte each without padding, so the three values are read as bytes 0 to
    // 2.
    const auto* boolBytes = static_cast<const unsigned char*>(rows[4].constant->getData());
    EXPECT_EQ(boolBytes[0], 1);
    EXPECT_EQ(boolBytes[1], 0);
    EXPECT_EQ(boolBytes[2], 1);
}

TEST_F(PPConstantTest, MatrixValuesGivenRowByRowAreStoredColumnByColumn)
{
    // Read row by row this is {1, 2} over {3, 4}. Its columns are {1, 3} and {2, 4}, which gives
    // the stored order 1, 3, 2, 4. The four values make a matrix of size 2.
    const float rows[4] = {1, 2, 3, 4};
    auto matrix = PPMatrixConstant::fromRows(rows, 4, p());
    EXPECT_EQ(matrix->getSize(), 2);
    EXPECT_EQ(valuesOf<float>(*matrix), (std::vector<float>{1, 3, 2, 4}));
}

TEST_F(PPConstantTest, RefusesLengthsAndSizesOutsideTheLanguage)
{
    // Sixteen floats are enough for the largest accepted matrix, 4 by 4. Size 5 would need 25, so
    // the test relies on the size being refused before the values are read.
    const float values[16] = {};
    expectPPError([&] { PPVectorConstant(values, 5, p()); }, PPE_UNKNOWN_ERROR,
                  "Cannot create a vector constant of length greater than 4");
    expectPPError([&] { PPVectorConstant(values, 0, p()); }, PPE_UNKNOWN_ERROR,
                  "Cannot create a vector constant of length less than 1");
    EXPECT_NO_THROW(PPVectorConstant(values, 4, p()));
    expectPPError([&] { PPMatrixConstant(values, 5, p()); }, PPE_UNKNOWN_ERROR,
                  "Cannot create a matrix constant of size greater than 4");
    expectPPError([&] { PPMatrixConstant(values, 1, p()); }, PPE_UNKNOWN_ERROR,
                  "Cannot create a matrix constant of size less than 2");
    // The first argument is the element type, and 9 is not one of the accepted values. Length 2 is
    // valid, so the type is the one reason for the refusal.
    expectPPError([&] { PPVectorConstant(9, values, 2, p()); }, PPE_UNKNOWN_ERROR,
                  "Invalid variable sub-element type passed to ProcessingEngine::PPVectorConstant::PPVectorConstant");
    // The swizzle is checked before the values.
    expectPPError([&] { PPVectorConstant(PPET_FLOAT, values, 5, PPSwizzle(3, 5), p()); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
    // A matrix of size 3 has element indices 0 to 2, so 3 is the first one outside.
    expectPPError([&] { PPMatrixConstant(PPET_FLOAT, values, 3, 3, 0, p()); }, PPE_COMPILATION_FAILED,
                  "Matrix element indices outside the matrix");
}

TEST_F(PPConstantTest, SwizzleSelectsFromTheStoredVectorOnce)
{
    const int values[4] = {10, 20, 30, 40};
    auto vector = std::make_shared<PPVectorConstant>(values, 4, p());
    // The factory returns a general accessor type. The cast checks that the swizzle of a constant
    // is again a vector constant, whose stored length can be asked for.
    auto swizzled = std::dynamic_pointer_cast<PPVectorConstant>(vector->createSwizzleAccessor(PPSwizzle(2, 0)));
    ASSERT_NE(swizzled, nullptr);
    EXPECT_EQ(swizzled->getNumElements(), 2);
    EXPECT_EQ(swizzled->getStoredLength(), 4);
    // The data still holds all four values in their stored order. Whoever reads getData() has to
    // apply the swizzle {2, 0} to arrive at the visible 30 and 10.
    EXPECT_EQ(valuesOf<int>(*swizzled), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(swizzled->getSwizzle(), PPSwizzle(2, 0));
    // A selection of a longer vector cannot be swizzled again.
    expectPPError([&] { swizzled->createSwizzleAccessor(PPSwizzle(1, 0)); }, PPE_UNKNOWN_ERROR,
                  "Corrupt vector constant data");
    expectPPError([&] { vector->createSwizzleAccessor(PPSwizzle(4)); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
}

TEST_F(PPConstantTest, CloneKeepsTheSwizzleAndTakesANameOfTheTarget)
{
    const int values[4] = {10, 20, 30, 40};
    // Swizzle {3, 1} shows 40 and 20 out of the four stored values.
    auto vector = std::make_shared<PPVectorConstant>(PPET_INT, values, 4, PPSwizzle(3, 1), p());
    auto target = std::make_shared<PixelProcessor>(1, 1);
    auto copy = std::dynamic_pointer_cast<PPVectorConstant>(vector->clone(target.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPixelProcessor(), target.get());
    // The clone is the first object made in the target, hence o2. The original is also o2 in its
    // own program, so the name alone does not tell the two apart and the owner is checked as well.
    EXPECT_EQ(copy->getName(), "o2");
    EXPECT_EQ(copy->getSwizzle(), PPSwizzle(3, 1));
    EXPECT_EQ(copy->getStoredLength(), 4);
    // Equality ignores owner and name, so constants of two programs can be equal.
    EXPECT_TRUE(equalConstants(*copy, *vector));
}

TEST_F(PPConstantTest, ElementOfAMatrixIsAScalarThatCannotBeNarrowedAgain)
{
    const float rows[4] = {1, 2, 3, 4};
    auto matrix = PPMatrixConstant::fromRows(rows, 4, p());
    // Row 1, column 0 of {1, 2} over {3, 4} shows the value 3.
    auto element = std::dynamic_pointer_cast<PPMatrixConstant>(matrix->element(1, 0));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getDataType(), PPDT_SCALAR);
    EXPECT_EQ(element->getNumElements(), 1);
    // One element is visible, but the whole matrix stays stored: 4 floats * 4 bytes = 16.
    EXPECT_EQ(element->getDataSize(), 16);
    // Even the indices 0, 0 are refused, because the element is already narrowed. Cloning it is
    // still allowed, as the next check shows.
    expectPPError([&] { element->element(0, 0); }, PPE_UNKNOWN_ERROR, "Corrupt vector constant data");
    EXPECT_NO_THROW(element->clone(p()));
    expectPPError([&] { matrix->element(2, 0); }, PPE_COMPILATION_FAILED, "Matrix element indices outside the matrix");
}

TEST_F(PPConstantTest, EqualityComparesTheVisibleValues)
{
    const int values[4] = {10, 20, 30, 40};
    const int same[4] = {10, 20, 30, 40};
    const int other[4] = {10, 20, 30, 41};
    // These are the values that swizzle {2, 0} shows of {10, 20, 30, 40}, in that order.
    const int pair[2] = {30, 10};
    const float rows[4] = {1, 2, 3, 4};
    auto base = std::make_shared<PPVectorConstant>(values, 4, p());
    auto matrix = PPMatrixConstant::fromRows(rows, 4, p());
    struct Row
    {
        const char* name;
        std::shared_ptr<PPConstant> a, b;
        bool equal;
    };
    // Comparing stored data alone would wrongly match the two swizzles of one vector, which show
    // {30, 10} and {20, 40}, and the two matrix elements, which show 2 and 3. Comparing bits alone
    // would match int 0 with float 0.0, so the element type has to count too.
    const Row table[] = {
        {"same values", base, std::make_shared<PPVectorConstant>(same, 4, p()), true},
        {"one value differs", base, std::make_shared<PPVectorConstant>(other, 4, p()), false},
        {"int and float of the same bits differ", std::make_shared<PPScalarConstant>(0, p()),
         std::make_shared<PPScalarConstant>(0.0f, p()), false},
        {"two swizzles of one vector that show different elements",
         std::dynamic_pointer_cast<PPConstant>(base->createSwizzleAccessor(PPSwizzle(2, 0))),
         std::dynamic_pointer_cast<PPConstant>(base->createSwizzleAccessor(PPSwizzle(1, 3))), false},
        {"a swizzle and the plain vector it shows",
         std::dynamic_pointer_cast<PPConstant>(base->createSwizzleAccessor(PPSwizzle(2, 0))),
         std::make_shared<PPVectorConstant>(pair, 2, p()), true},
        {"a swizzle and the whole vector",
         std::dynamic_pointer_cast<PPConstant>(base->createSwizzleAccessor(PPSwizzle(2, 0))), base, false},
        {"matrix elements at different indices", std::dynamic_pointer_cast<PPConstant>(matrix->element(0, 1)),
         std::dynamic_pointer_cast<PPConstant>(matrix->element(1, 0)), false},
        {"matrix element and the scalar it shows", std::dynamic_pointer_cast<PPConstant>(matrix->element(1, 0)),
         std::make_shared<PPScalarConstant>(3.0f, p()), true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // A failed dynamic cast in the table leaves a null pointer, which must be caught before it
        // is dereferenced below.
        ASSERT_NE(row.a, nullptr);
        ASSERT_NE(row.b, nullptr);
        EXPECT_EQ(equalConstants(*row.a, *row.b), row.equal);
        // The swapped call checks that the result does not depend on which side carries the
        // swizzle.
        EXPECT_EQ(equalConstants(*row.b, *row.a), row.equal);
    }
}

TEST_F(PPConstantTest, ConstantsCannotBeWritten)
{
    const float values[2] = {1, 2};
    // The wording differs by class: a scalar is refused as a constant, while vectors and matrices
    // are refused as read accessors.
    expectPPError([&] { std::make_shared<PPScalarConstant>(1, p())->createWriteAccessor(); }, PPE_COMPILATION_FAILED,
                  "Cannot write to a constant");
    expectPPError([&] { std::make_shared<PPVectorConstant>(values, 2, p())->createWriteAccessor(); },
                  PPE_COMPILATION_FAILED, "Cannot write to a read accessor");
    expectPPError([&] { PPMatrixConstant::createZero(PPET_FLOAT, 2, p())->createWriteAccessor(); },
                  PPE_COMPILATION_FAILED, "Cannot write to a read accessor");
}

// Overrides the class name but not createSwizzleAccessor, which is the combination the next test
// needs. The inherited method can then tell from the name that it runs on a class it was not
// written for.
class DerivedVectorConstant : public PPVectorConstant
{
public:
    // PPDataReadAccessor is a virtual base, so the most derived class has to construct it. The
    // call for it inside PPVectorConstant is ignored when this class is built.
    DerivedVectorConstant(const float* values, int length, PixelProcessor* owner)
        : PPDataReadAccessor(owner, nullptr), PPVectorConstant(values, length, owner)
    {}
    const char* getClassName() const override { return "LumaretTest::DerivedVectorConstant"; }
};

TEST_F(PPConstantTest, SwizzleOfADerivedClassWithoutItsOwnIsRefusedByName)
{
    const float values[4] = {1, 2, 3, 4};
    // The swizzle {0} used below is valid for four values, so the refusal comes from the missing
    // override and not from the indices.
    auto derived = std::make_shared<DerivedVectorConstant>(values, 4, p());
    LumaretTest::expectPlainError([&] { derived->createSwizzleAccessor(PPSwizzle(0)); }, ET_UNKNOWN,
                                  "Method ProcessingEngine::PPVectorConstant::createSwizzleAccessor was not "
                                  "overridden by child classLumaretTest::DerivedVectorConstant",
                                  "An unknown error occurred");
}

TEST_F(PPConstantTest, EmitsThroughTheConstantHooks)
{
    // The expected names follow the creation order. The matrix element uses three of them: o5 for
    // itself and o6 and o7 for the two constants recorded after it.
    const float values[4] = {1, 2, 3, 4};
    auto vector = std::make_shared<PPVectorConstant>(values, 4, p()); // o2
    auto swizzled = vector->createSwizzleAccessor(PPSwizzle(3));      // o3
    auto matrix = PPMatrixConstant::createZero(PPET_FLOAT, 2, p());   // o4
    auto element = matrix->element(1, 0);                             // o5..o7
    EXPECT_EQ(LumaretTest::recordGeneration(*vector), (std::vector<std::string>{"constant o2"}));
    // A swizzled constant is emitted under its own name o3 and not under o2, the vector it was
    // made from.
    EXPECT_EQ(LumaretTest::recordGeneration(*swizzled), (std::vector<std::string>{"swizzledConstant o3 .3"}));
    EXPECT_EQ(LumaretTest::recordGeneration(*matrix), (std::vector<std::string>{"constant o4"}));
    EXPECT_EQ(LumaretTest::recordGeneration(*element),
              (std::vector<std::string>{"matrixConstantElement o5", "constant o6", "constant o7"}));
}
} // namespace
