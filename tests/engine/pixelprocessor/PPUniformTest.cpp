/*
 * Checks uniform parameters on the CPU side: their storage, cloning and linking, and the accessors
 * that turn them into generator calls. A parameter belongs to a program, and createReadAccessor
 * picks the accessor class from its data type. Accessors validate the parameter and any swizzle or
 * matrix indices in their constructors, so bad combinations fail before code generation.
 * Identifiers come from the program in creation order, which is why tests that name objects depend
 * on the order of their statements.
 */
#include "engine/pixelprocessor/PPUniformParameter.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPScalarReadAccessor.h"
#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"
#include "engine/pixelprocessor/PPUniformParameter4x4FloatPtr.h"
#include "engine/pixelprocessor/PPUniformScalarReadAccessor.h"
#include "engine/pixelprocessor/PPUniformVectorReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "RecordingGenerator.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;
using LumaretTest::recordGeneration;

// Symmetric, so it reads the same in row and column order.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class PPUniformTest : public ::testing::Test
{
protected:
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    // A borrowed pointer; the fixture's program keeps the object alive for the whole test.
    PixelProcessor* p() { return program.get(); }

    // The component count is the total per array entry, so a 4x4 matrix takes 16. The parameter
    // name is u each time, while getName() still differs because the program assigns that
    // identifier.
    std::shared_ptr<PPUniformParameter> uniform(int arrayLength, int dataType, int components, int elementType)
    {
        return std::make_shared<PPUniformParameter>(arrayLength, "u", dataType, components, elementType, p());
    }
};

TEST_F(PPUniformTest, ReadAccessorClassFollowsTheDataType)
{
    auto matrix = uniform(1, PPDT_MATRIX, 16, PPET_FLOAT);
    // One entry of 16 floats at 4 bytes each.
    EXPECT_EQ(matrix->getSizeInBytes(), 64);
    auto whole = std::dynamic_pointer_cast<PPUniformMatrixReadAccessor>(matrix->createReadAccessor());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getDataType(), PPDT_MATRIX);
    EXPECT_EQ(whole->getNumElements(), 16);
    // getSize() gives the side of the square matrix, getNumElements() its 16 components.
    EXPECT_EQ(whole->getSize(), 4);
    EXPECT_EQ(whole->getUniformParameter(), matrix);

    auto vector = uniform(1, PPDT_VECTOR, 3, PPET_INT);
    auto vectorRead = std::dynamic_pointer_cast<PPUniformVectorReadAccessor>(vector->createReadAccessor());
    ASSERT_NE(vectorRead, nullptr);
    EXPECT_EQ(vectorRead->getNumElements(), 3);
    EXPECT_EQ(vectorRead->getElementType(), PPET_INT);

    auto flag = uniform(1, PPDT_SCALAR, 1, PPET_BOOL);
    // A bool is stored in 4 bytes and not in one, so it can be uploaded through an int setter.
    EXPECT_EQ(flag->getSizeInBytes(), 4);
    auto flagRead = std::dynamic_pointer_cast<PPUniformScalarReadAccessor>(flag->createReadAccessor());
    ASSERT_NE(flagRead, nullptr);
    EXPECT_EQ(flagRead->getElementType(), PPET_BOOL);

    // No accessor class belongs to data type 9, so the request has to end in an error and not in a
    // null pointer.
    expectPPError([&] { uniform(1, 9, 1, PPET_FLOAT)->createReadAccessor(); }, PPE_UNKNOWN_ERROR,
                  "Uniform parameter has unknown or unsupported data type");
}

TEST_F(PPUniformTest, UniformsAreReadOnly)
{
    // Three routes to a write are closed: the uniform, its handle and a read accessor taken from
    // it. The last one reports a compilation failure, as read accessors of inputs do.
    PPUniformParameter4x4FloatPtr transform("transform", kIdentity, program);
    expectPPError([&] { transform->createWriteAccessor(); }, PPE_UNKNOWN_ERROR, "Uniform parameters are read-only");
    expectPPError([&] { transform.createWriteAccessor(); }, PPE_UNKNOWN_ERROR, "Uniform parameters are read-only");
    expectPPError([&] { transform.createReadAccessor()->createWriteAccessor(); }, PPE_COMPILATION_FAILED,
                  "Cannot write to a read accessor");
}

TEST_F(PPUniformTest, HandleBuildsTheTransformUniform)
{
    PPUniformParameter4x4FloatPtr transform("transform", kIdentity, program);
    // Building the handle is enough to add the uniform to the program; no separate registration
    // follows.
    ASSERT_EQ(program->getNumUniformParameters(), 1);
    EXPECT_EQ(program->getUniformParameter(0), transform);
    EXPECT_EQ(transform->getParameterName(), "transform");
    EXPECT_EQ(transform->getArrayLength(), 1);
    EXPECT_EQ(transform->getNumComponents(), 16);
    EXPECT_EQ(std::memcmp(transform->getData(), kIdentity, sizeof kIdentity), 0);
    EXPECT_EQ(transform.getNumRows(), 4);
    EXPECT_EQ(transform.getNumElements(), 16);

    // The row constant is made first (o3), the column constant next (o4); the
    // element read names the column before the row, as GLSL indexes m[c][r].
    auto element = transform.element(1, 2);
    // The element does not keep the matrix type: it is a scalar.
    EXPECT_EQ(element->getDataType(), PPDT_SCALAR);
    EXPECT_EQ(element->getNumElements(), 1);
    EXPECT_EQ(recordGeneration(*element),
              (std::vector<std::string>{"uniformElementRead " + transform->getName(), "constant o4", "constant o3"}));
}

TEST_F(PPUniformTest, CloneHasANewIdentifierAndCopyKeepsIt)
{
    auto gain = uniform(2, PPDT_SCALAR, 1, PPET_FLOAT);
    const float values[2] = {0.25f, 4.0f};
    // Fills both array entries, so that the comparisons below cover the whole array.
    gain->setValues(values, 0, 2);
    auto target = std::make_shared<PixelProcessor>(1, 1);
    auto clone = gain->clone(target.get());
    // A clone is a new object of the target program, so it takes the first identifier there, o2,
    // and has its own storage with equal values.
    EXPECT_EQ(clone->getName(), "o2");
    EXPECT_EQ(clone->getPixelProcessor(), target.get());
    EXPECT_EQ(clone->getParameterName(), "u");
    EXPECT_EQ(clone->getArrayLength(), 2);
    EXPECT_NE(clone->getData(), gain->getData());
    EXPECT_EQ(std::memcmp(clone->getData(), values, sizeof values), 0);

    // Copy construction, in contrast, takes no new identifier and stays with the same program.
    PPUniformParameter copy(*gain);
    EXPECT_EQ(copy.getName(), gain->getName());
    EXPECT_EQ(copy.getPixelProcessor(), p());
    EXPECT_EQ(std::memcmp(copy.getData(), values, sizeof values), 0);
}

TEST_F(PPUniformTest, CloneOfALinkedUniformFollowsTheSource)
{
    auto source = uniform(1, PPDT_SCALAR, 1, PPET_FLOAT);
    // createLinked gives a plain UniformParameter, which is copied into a parameter of the
    // program. Registering with the source is a further step.
    auto linked = std::make_shared<PPUniformParameter>(*UniformParameter::createLinked(source), p());
    linked->registerWithSource();
    // The test does not register the clone itself, so the change it receives below shows that
    // clone() sets up the link.
    auto clone = linked->clone(p());
    EXPECT_EQ(clone->getLinkedSource(), source);
    // Cleared so that the flag can only come from the source's setAll.
    clone->clearChanged();
    const float half = 0.5f;
    source->setAll(&half);
    EXPECT_TRUE(clone->hasChanged());
    // Equal addresses: a linked uniform uses the source's storage and holds no copy that could
    // grow stale.
    EXPECT_EQ(clone->getData(), source->getData());
}

TEST_F(PPUniformTest, AccessorsRefuseParametersOfAnotherDataType)
{
    auto scalar = uniform(1, PPDT_SCALAR, 1, PPET_FLOAT);
    auto vector = uniform(1, PPDT_VECTOR, 4, PPET_FLOAT);
    auto matrix = uniform(1, PPDT_MATRIX, 16, PPET_FLOAT);
    // The caller names the class here and bypasses the choice made in createReadAccessor, so each
    // constructor has to check the data type itself.
    expectPPError([&] { PPUniformScalarReadAccessor(vector, p(), nullptr); }, PPE_UNKNOWN_ERROR,
                  "Attempted to treat a non-scalar uniform parameter as a scalar");
    expectPPError([&] { PPUniformVectorReadAccessor(scalar, p(), nullptr); }, PPE_UNKNOWN_ERROR,
                  "Attempted to treat a non-vector uniform parameter as a vector");
    expectPPError([&] { PPUniformMatrixReadAccessor(vector, p(), nullptr); }, PPE_UNKNOWN_ERROR,
                  "Attempted to treat a non-matrix uniform parameter as a matrix");
    // Index 0 is valid for four components and 4 is not; one bad index is enough to refuse the
    // swizzle.
    expectPPError([&] { PPUniformVectorReadAccessor(PPSwizzle(0, 4), p(), vector, nullptr); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
    (void)matrix;
}

// Every constructor must throw before anything reads the missing parameter,
// whichever order the compiler evaluates the base-class arguments in.
TEST_F(PPUniformTest, AccessorsRefuseANullParameter)
{
    // A typed null lets overload resolution find the constructor that takes a parameter in that
    // position.
    const std::shared_ptr<PPUniformParameter> none;
    const char* vectorText =
        "A NULL pointer was passed to ProcessingEngine::PPUniformVectorReadAccessor::PPUniformVectorReadAccessor";
    const char* matrixText =
        "A NULL pointer was passed to ProcessingEngine::PPUniformMatrixReadAccessor::PPUniformMatrixReadAccessor";
    // Valid index nodes, so that the missing parameter is the only reason to fail.
    auto row = std::make_shared<PPScalarConstant>(1, p());
    auto column = std::make_shared<PPScalarConstant>(0, p());
    struct Case
    {
        const char* name;
        // Delays the construction until expectPPError runs it and can catch the exception.
        std::function<void()> make;
        const char* text;
    };
    const Case cases[] = {
        {"scalar", [&] { PPUniformScalarReadAccessor(none, p(), nullptr); },
         "A NULL pointer was passed to ProcessingEngine::PPUniformScalarReadAccessor::PPUniformScalarReadAccessor"},
        {"vector", [&] { PPUniformVectorReadAccessor(none, p(), nullptr); }, vectorText},
        {"vector element", [&] { PPUniformVectorReadAccessor(1, p(), none, nullptr); }, vectorText},
        {"swizzled vector", [&] { PPUniformVectorReadAccessor(PPSwizzle(0), p(), none, nullptr); }, vectorText},
        {"matrix", [&] { PPUniformMatrixReadAccessor(none, p(), nullptr); }, matrixText},
        {"matrix element", [&] { PPUniformMatrixReadAccessor(1, 0, p(), none, nullptr); }, matrixText},
        {"matrix element by nodes", [&] { PPUniformMatrixReadAccessor(row, column, p(), none, nullptr); }, matrixText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPPError(c.make, PPE_UNKNOWN_ERROR, c.text);
    }
}

TEST_F(PPUniformTest, MatrixElementIndicesMustLieInTheMatrix)
{
    // Nine components make a side of 3, so both indices range from 0 to 2.
    auto mat3 = uniform(1, PPDT_MATRIX, 9, PPET_FLOAT);
    struct Row
    {
        int row, column;
        bool accepted;
    };
    // Row 3 with column 0 must fail although the flattened index 0 * 3 + 3 = 3 would still lie
    // below 9, so the indices have to be checked one by one and not as a single offset.
    const Row rows[] = {{3, 0, false}, {2, 2, true}, {-1, 0, false}, {0, 3, false}, {0, 0, true}, {300, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.row) + "," + std::to_string(row.column));
        if (row.accepted) {
            EXPECT_NO_THROW(PPUniformMatrixReadAccessor(row.row, row.column, p(), mat3, nullptr));
        } else {
            expectPPError([&] { PPUniformMatrixReadAccessor(row.row, row.column, p(), mat3, nullptr); },
                          PPE_COMPILATION_FAILED, "Matrix element indices outside the matrix");
        }
    }
}

TEST_F(PPUniformTest, ReplacementParameterMustHaveTheSameShape)
{
    auto colours = uniform(3, PPDT_VECTOR, 4, PPET_FLOAT);
    // A separate object of equal shape is accepted. By contrast, longer differs just in array
    // length and ints just in element type, so each of these has to be compared on its own.
    auto sameShape = uniform(3, PPDT_VECTOR, 4, PPET_FLOAT);
    auto longer = uniform(4, PPDT_VECTOR, 4, PPET_FLOAT);
    auto ints = uniform(3, PPDT_VECTOR, 4, PPET_INT);
    auto reader = std::make_shared<PPUniformVectorReadAccessor>(PPSwizzle(2), p(), colours, nullptr);
    for (const auto& wrong : {longer, ints}) {
        expectPPError([&] { reader->replaceUniformParameter(wrong); }, PPE_UNKNOWN_ERROR,
                      "Uniform parameter size/type mismatch. Cannot replace a uniform parameter with another one of "
                      "different type/size.");
        // A refused replacement leaves the reader on its old parameter.
        EXPECT_EQ(reader->getUniformParameter(), colours);
    }
    // The swizzle survives the exchange; it stays valid because the component count is the same.
    reader->replaceUniformParameter(sameShape);
    EXPECT_EQ(reader->getUniformParameter(), sameShape);
    EXPECT_EQ(reader->getSwizzle(), PPSwizzle(2));
}

TEST_F(PPUniformTest, SwizzlingAUniformVectorKeepsItsArrayIndex)
{
    auto colours = uniform(3, PPDT_VECTOR, 3, PPET_FLOAT);
    auto counter = std::make_shared<PPScalarVariable>("i", p());
    auto index = std::make_shared<PPScalarReadAccessor>(p(), counter, nullptr);
    // The index is a node and not a number, so the array entry is chosen when the shader runs.
    auto reader = std::make_shared<PPUniformVectorReadAccessor>(PPSwizzle(0, 1), p(), colours, index);
    // Index 2 is outside the two components that reader selects but inside the uniform's three,
    // because the new swizzle replaces the old one. Index 3 is refused below for exceeding those
    // three.
    auto blue = reader->createSwizzleAccessor(PPSwizzle(2));
    EXPECT_EQ(blue->getArrayIndex(), index);
    EXPECT_EQ(blue->getNumElements(), 1);
    expectPPError([&] { reader->createSwizzleAccessor(PPSwizzle(3)); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
    // The uniform read is recorded first, then the index node through its own hook, which shows
    // that blue still reads the entry chosen by the counter.
    EXPECT_EQ(recordGeneration(*blue), (std::vector<std::string>{"swizzledUniformRead " + colours->getName() + " .2",
                                                                 "variableRead " + counter->getName()}));
}
} // namespace
