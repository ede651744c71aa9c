/*
 * Checks what operations have in common: numbered operands that can be read and replaced,
 * comparison by class, names, and shared self-pointers. A write target, when present, is operand 0
 * and moves the read operands up by one, and a replacement must match the kind of its slot. Names
 * come from a counter in the owning program, so they are unique within one program and repeat
 * between programs. The last test looks at objects that inherit the self-pointer through several
 * bases.
 */
#include "engine/pixelprocessor/PPOperation.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;
using LumaretTest::ProbeOperation;

// Adds nothing to its base apart from being a distinct class, which is what the comparison of
// operation types needs.
class DerivedProbe : public ProbeOperation
{
public:
    using ProbeOperation::ProbeOperation;
};

// All accessors refer to one variable but are separate objects, so a comparison of pointers tells
// exactly which one sits in a slot. The program comes first because the later members are
// initialised from it.
struct OperandFixture
{
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    std::shared_ptr<PPVectorVariable> variable = std::make_shared<PPVectorVariable>(program.get());
    std::shared_ptr<PPDataWriteAccessor> target = variable->createWriteAccessor();
    std::shared_ptr<PPDataWriteAccessor> otherTarget = variable->createWriteAccessor();
    std::shared_ptr<PPDataReadAccessor> first = variable->createReadAccessor();
    std::shared_ptr<PPDataReadAccessor> second = variable->createReadAccessor();
    std::shared_ptr<PPDataReadAccessor> replacement = variable->createReadAccessor();
};

TEST(PPOperation, SetOperandFollowsTheOperandNumbering)
{
    enum Expect
    {
        ReplacesTarget,
        ReplacesFirst,
        ReplacesSecond,
        Refused
    };
    struct Row
    {
        const char* name;
        bool withTarget;
        int index;
        // Chooses between the read and the write accessor as the replacement, so a row can offer
        // the wrong kind for its slot.
        bool readReplacement;
        Expect expect;
        // Set for refused rows only, as the expected error text.
        const char* details;
    };
    // The same index means different slots with and without a target: index 0 is the target in the
    // first rows and the first read operand in the last ones. Index 2 is the second read operand
    // with a target and past the end without one.
    const Row rows[] = {
        {"target slot takes a write accessor", true, 0, false, ReplacesTarget, nullptr},
        {"target slot refuses a read accessor", true, 0, true, Refused,
         "Illegal replacement of a write accessor with a different operation type"},
        {"index 1 is the first read operand", true, 1, true, ReplacesFirst, nullptr},
        {"index 2 is the second read operand", true, 2, true, ReplacesSecond, nullptr},
        {"read slot refuses a write accessor", true, 1, false, Refused,
         "Illegal replacement of a read accessor with a different operation type"},
        {"index past the operands", true, 3, true, Refused, "Invalid operation index"},
        {"negative index", true, -1, true, Refused, "Invalid operation index"},
        {"without target index 0 is the first read operand", false, 0, true, ReplacesFirst, nullptr},
        {"without target index 1 is the second read operand", false, 1, true, ReplacesSecond, nullptr},
        {"without target index 2 is past the operands", false, 2, true, Refused, "Invalid operation index"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps a replacement made in one row from reaching the next.
        OperandFixture f;
        auto node = std::make_shared<ProbeOperation>(f.program.get());
        node->install(row.withTarget ? f.target : nullptr, {f.first, f.second});
        // Number of the first read operand: 1 behind a target, otherwise 0.
        const int offset = row.withTarget ? 1 : 0;
        // One branch is converted explicitly because shared pointers to a read and to a write
        // accessor have no common type for the conditional operator.
        std::shared_ptr<PPOperation> replacement =
            row.readReplacement ? std::shared_ptr<PPOperation>(f.replacement) : f.otherTarget;
        if (row.expect == Refused) {
            expectPPError([&] { node->setOperand(row.index, replacement); }, PPE_UNKNOWN_ERROR, row.details);
        } else {
            node->setOperand(row.index, replacement);
        }
        // These checks run for refused rows too. A refused call must leave the count and all slots
        // as they were, and an accepted one must change nothing but its own slot.
        ASSERT_EQ(node->getNumOperands(), 2 + offset);
        if (row.withTarget) {
            EXPECT_EQ(node->getOperand(0), row.expect == ReplacesTarget ? f.otherTarget : f.target);
        }
        EXPECT_EQ(node->getOperand(offset),
                  row.expect == ReplacesFirst ? f.replacement : std::shared_ptr<PPOperation>(f.first));
        EXPECT_EQ(node->getOperand(offset + 1),
                  row.expect == ReplacesSecond ? f.replacement : std::shared_ptr<PPOperation>(f.second));
    }
}

TEST(PPOperation, GetOperandChecksItsIndexAsSetOperandDoes)
{
    OperandFixture f;
    auto node = std::make_shared<ProbeOperation>(f.program.get());
    node->install(f.target, {f.first});
    // The target and one read make two operands, so -1 and 2 are the nearest indices outside 0 to
    // 1.
    for (int index : {-1, 2}) {
        SCOPED_TRACE(index);
        expectPPError([&] { node->getOperand(index); }, PPE_UNKNOWN_ERROR, "Invalid operation index");
    }
}

TEST(PPOperation, SameOperationTypeMeansTheSameMostDerivedClass)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    ProbeOperation a(program.get());
    ProbeOperation b(program.get());
    DerivedProbe derived(program.get());
    EXPECT_TRUE(a.isSameOperationType(b));
    // A derived probe is also a ProbeOperation, so a test by dynamic cast would accept it in this
    // direction. Both directions are checked to rule that out.
    EXPECT_FALSE(a.isSameOperationType(derived));
    EXPECT_FALSE(derived.isSameOperationType(a));
    EXPECT_FALSE(a.isCommutative());
}

TEST(PPObject, NamesComeFromTheOwningProgramsCounter)
{
    auto first = std::make_shared<PixelProcessor>(1, 1);
    auto second = std::make_shared<PixelProcessor>(1, 1);
    auto a = std::make_shared<PPScalarConstant>(1, first.get());
    auto b = std::make_shared<PPScalarConstant>(1, second.get());
    auto c = std::make_shared<PPScalarConstant>(1, first.get());
    // The second program starts its own count, so its first constant is o2 as well. Creating it
    // does not advance the first program, whose next name is o3.
    EXPECT_EQ(a->getName(), "o2");
    EXPECT_EQ(b->getName(), "o2");
    EXPECT_EQ(c->getName(), "o3");
    EXPECT_EQ(a->getPixelProcessor(), first.get());
    // The name and the owner both come from the program, so an object without one is refused in
    // its constructor.
    expectPPError([] { PPScalarConstant orphan(1, nullptr); }, PPE_UNKNOWN_ERROR,
                  "A NULL pointer was passed to ProcessingEngine::PPObject::PPObject");
}

TEST(PPObject, ObjectsWithSeveralSelfPointerBasesHaveOneSelfPointer)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);

    auto constant = std::make_shared<PPScalarConstant>(2.5f, program.get());
    // Each base has its own sharedFromThis(). The results are compared with casts of the object to
    // that base, because base parts of one object can lie at different addresses.
    EXPECT_EQ(constant->EnableSharedFromThis<PPObject>::sharedFromThis().get(), static_cast<PPObject*>(constant.get()));
    EXPECT_EQ(constant->EnableSharedFromThis<PPScalar>::sharedFromThis().get(), static_cast<PPScalar*>(constant.get()));
    // A constant is its own read accessor, so no new object is made.
    EXPECT_EQ(constant->createReadAccessor(), constant);
    // The shared pointers returned above were temporaries and are gone. A count of 1 shows that
    // the object holds no owning pointer to itself, which would keep it from ever being freed.
    EXPECT_EQ(constant.use_count(), 1);

    auto parameter = std::make_shared<PPUniformParameter>(1, "gain", PPDT_SCALAR, 1, PPET_FLOAT, program.get());
    EXPECT_EQ(parameter->EnableSharedFromThis<UniformParameter>::sharedFromThis().get(),
              static_cast<UniformParameter*>(parameter.get()));
    EXPECT_EQ(parameter->EnableSharedFromThis<PPObject>::sharedFromThis().get(),
              static_cast<PPObject*>(parameter.get()));
    EXPECT_EQ(parameter.use_count(), 1);

    // A vector constant is a constant and a vector read accessor with one
    // node part: one name, one self-pointer.
    const float values[4] = {1, 2, 3, 4};
    auto vector = std::make_shared<PPVectorConstant>(values, 4, program.get());
    EXPECT_EQ(vector->createReadAccessor().get(), static_cast<PPDataReadAccessor*>(vector.get()));
    // Asks for the name once through the constant side and once through the vector side. Two
    // separate node parts would each have drawn a name from the counter, and the two would differ.
    EXPECT_EQ(static_cast<PPConstant*>(vector.get())->getName(),
              static_cast<PPVectorReadAccessor*>(vector.get())->getName());
}
} // namespace
