/*
 * Checks how a code block gathers statements and how it and a for loop expose them as numbered
 * operands. Adding an operation first drops statements from the end of the list that the new
 * operation reaches as operands, so they remain as parts of it and no longer as statements of
 * their own. The tests build small operation trees on one shared program and compare the resulting
 * statement list by object identity. The last test records the generator hooks for a whole
 * function, where the expected names depend on the order in which the objects were created.
 */
#include "engine/pixelprocessor/PPCodeBlock.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "RecordingGenerator.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;
using LumaretTest::ProbeOperation;

// The program is declared first because members are initialised in declaration order and the
// variable and the block both take its raw pointer. The fixture's shared pointer keeps the program
// alive for the whole test.
struct BlockFixture
{
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    std::shared_ptr<PPVectorVariable> variable = std::make_shared<PPVectorVariable>(program.get());
    std::shared_ptr<PPCodeBlock> block = std::make_shared<PPCodeBlock>(program.get());

    std::shared_ptr<PPDataReadAccessor> read() { return variable->createReadAccessor(); }

    // A null target is left out of the operand numbering, so the sources then start at operand 0.
    // With a target, the target is operand 0 and the sources follow it.
    std::shared_ptr<ProbeOperation> using_(std::shared_ptr<PPDataWriteAccessor> target,
                                           std::vector<std::shared_ptr<PPDataReadAccessor>> sources)
    {
        auto node = std::make_shared<ProbeOperation>(program.get());
        node->install(std::move(target), std::move(sources));
        return node;
    }
};

// Returns raw pointers so that a comparison checks which objects are in the list and in what
// order. The pointers do not own anything, so the block or the test must still hold the
// operations.
std::vector<PPOperation*> statementsOf(const PPCodeBlock& block)
{
    std::vector<PPOperation*> statements;
    for (const auto& operation : block.getOperations())
        statements.push_back(operation.get());
    return statements;
}

TEST(PPCodeBlock, AbsorbsTrailingStatementsThatTheNewOperationUses)
{
    BlockFixture f;
    auto expression = f.read();
    f.block->addOperation(expression);
    // The user has the very object that is the last statement as its source, so the list goes from
    // {expression} to {user}.
    auto user = f.using_(nullptr, {expression});
    f.block->addOperation(user);
    EXPECT_EQ(statementsOf(*f.block), (std::vector<PPOperation*>{user.get()}));
}

TEST(PPCodeBlock, AbsorbsOperandsReachedIndirectlyAndWriteTargets)
{
    BlockFixture f;
    auto input = std::make_shared<PPDataTypeDescriptor>("input", f.program.get(), std::make_shared<DTDImage>());
    auto coordinate = f.read();
    auto sample = std::make_shared<PPInputAccessor>(PPSwizzle(0, 1), f.program.get(), false, input, coordinate);
    auto target = f.variable->createWriteAccessor();
    // Both statements lie at the end of the list as {target, coordinate}. The sample is never
    // added itself, so the coordinate can be found only by descending through the operands of the
    // user's operand.
    f.block->addOperation(target);
    f.block->addOperation(coordinate);
    // `coordinate` is reached through `sample`, `target` is operand 0.
    auto user = f.using_(target, {sample});
    f.block->addOperation(user);
    EXPECT_EQ(statementsOf(*f.block), (std::vector<PPOperation*>{user.get()}));
}

TEST(PPCodeBlock, KeepsATrailingStatementThatTheNewOperationDoesNotUse)
{
    BlockFixture f;
    auto expression = f.read();
    f.block->addOperation(expression);
    // This source is a second read of the same variable, but a different object. Use is decided by
    // the operation object and not by the variable it reads, so the earlier read stays in front.
    auto user = f.using_(nullptr, {f.read()});
    f.block->addOperation(user);
    EXPECT_EQ(statementsOf(*f.block), (std::vector<PPOperation*>{expression.get(), user.get()}));
}

TEST(PPCodeBlock, OnlyTheTrailingRunIsExamined)
{
    BlockFixture f;
    auto used = f.read();
    auto unrelated = f.read();
    f.block->addOperation(used);
    // This unused read is last when the user arrives, so removal stops at it at once. The used
    // read in front of it therefore stays a statement, although it is also an operand of the user.
    f.block->addOperation(unrelated);
    auto user = f.using_(nullptr, {used});
    f.block->addOperation(user);
    EXPECT_EQ(statementsOf(*f.block), (std::vector<PPOperation*>{used.get(), unrelated.get(), user.get()}));
}

TEST(PPCodeBlock, StatementsThatAreNoOperandsAreNeverAbsorbed)
{
    BlockFixture f;
    // Each of the two operations gets its own accessors. They share the variable but no operand
    // object, and the second does not have the first as an operand.
    auto first = f.using_(f.variable->createWriteAccessor(), {f.read()});
    auto second = f.using_(f.variable->createWriteAccessor(), {f.read()});
    f.block->addOperation(first);
    f.block->addOperation(second);
    EXPECT_EQ(statementsOf(*f.block), (std::vector<PPOperation*>{first.get(), second.get()}));
}

TEST(PPCodeBlock, PopsAndReplacesOperationsAndManagesVariables)
{
    BlockFixture f;
    // Popping an empty block answers null and raises no error.
    EXPECT_EQ(f.block->popOperation(), nullptr);
    auto a = f.read();
    auto b = f.read();
    f.block->addOperation(a);
    EXPECT_EQ(f.block->getNumOperands(), 1);
    // With one statement the valid index is 0. An index equal to the count is refused, so
    // setOperand replaces a statement and cannot append one.
    expectPPError([&] { f.block->setOperand(1, b); }, PPE_UNKNOWN_ERROR, "Invalid operation index");
    f.block->setOperand(0, b);
    EXPECT_EQ(f.block->getOperand(0), b);
    EXPECT_EQ(f.block->popOperation(), b);
    EXPECT_EQ(f.block->getNumOperands(), 0);

    // A different variable object of the same kind is not found: removal answers false and leaves
    // the listed variable in place for the next call.
    auto other = std::make_shared<PPVectorVariable>(f.program.get());
    f.block->addVariable(f.variable);
    EXPECT_FALSE(f.block->removeVariable(other));
    EXPECT_TRUE(f.block->removeVariable(f.variable));
    EXPECT_TRUE(f.block->getVariables().empty());
}

TEST(PPForLoop, HeaderComesBeforeTheBodyInTheOperandNumbering)
{
    BlockFixture f;
    auto init = f.read();
    auto condition = f.read();
    auto increment = f.read();
    auto loop = std::make_shared<PPForLoop>(f.program.get(), init, condition, increment);
    auto body0 = f.read();
    auto body1 = f.read();
    loop->addOperation(body0);
    loop->addOperation(body1);

    // Three header parts and two body statements make five operands, and body statement k has the
    // number 3 + k.
    ASSERT_EQ(loop->getNumOperands(), 5);
    EXPECT_EQ(loop->getOperand(0), init);
    EXPECT_EQ(loop->getOperand(1), condition);
    EXPECT_EQ(loop->getOperand(2), increment);
    EXPECT_EQ(loop->getOperand(3), body0);
    EXPECT_EQ(loop->getOperand(4), body1);

    // The count itself and -1 are the nearest invalid indices on either side of the valid range 0
    // to 4.
    expectPPError([&] { loop->setOperand(5, init); }, PPE_UNKNOWN_ERROR, "Invalid operation index");
    expectPPError([&] { loop->setOperand(-1, init); }, PPE_UNKNOWN_ERROR, "Invalid operation index");

    auto newInit = f.read();
    loop->setOperand(0, newInit);
    EXPECT_EQ(loop->getInit(), newInit);
    EXPECT_EQ(loop->getCondition(), condition);
    EXPECT_EQ(loop->getIncrement(), increment);
    // Operand 4 minus the three header slots is body index 1, so the second body statement is
    // replaced.
    loop->setOperand(4, newInit);
    EXPECT_EQ(loop->getOperations()[1], newInit);
}

TEST(PPCodeBlock, CodeGenerationCallsTheHooksInOrder)
{
    // Names are handed out in creation order, so moving or adding a creation here shifts the
    // expected text below.
    auto program = std::make_shared<PixelProcessor>(1, 1);
    auto main = program->getFunction(0);
    auto first = std::make_shared<PPVectorVariable>(program.get());   // o2
    auto second = std::make_shared<PPVectorVariable>(program.get());  // o3
    auto block = std::make_shared<PPCodeBlock>(program.get());        // o4
    auto inner = std::make_shared<PPVectorVariable>(program.get());   // o5
    auto init = std::make_shared<PPScalarConstant>(0, program.get()); // o6
    auto condition = first->createSwizzleAccessor(PPSwizzle(3));      // o7
    // Takes the name o8, which the recording expects between the condition and the loop's
    // variable.
    auto increment = std::make_shared<PPScalarConstant>(1, program.get());
    auto loop = std::make_shared<PPForLoop>(program.get(), init, condition, increment); // o9
    auto loopVariable = std::make_shared<PPVectorVariable>(program.get());              // o10

    program->addVariable(first);
    program->addVariable(second);
    // Statements: a read of the second variable, the block, the loop.
    program->addOperation(second->createReadAccessor());
    // The block and the loop are added while still empty and are filled afterwards. The recording
    // shows the later contents because the function holds the same objects.
    program->addOperation(block);
    block->addVariable(inner);
    block->addOperation(inner->createWriteAccessor());
    program->addOperation(loop);
    loop->addVariable(loopVariable);
    loop->addOperation(loopVariable->createSwizzleAccessor(PPSwizzle(0, 1)));

    // Reads and writes of variables are recorded under the variable's name, not the accessor's. A
    // function or block declares its variables before its statements, while the loop emits init,
    // condition and increment before it declares its own variable.
    const std::vector<std::string> expected = {
        "functionBegin main",
        "declare o2",
        "declare o3",
        "variableRead o3",
        "blockBegin o4",
        "declare o5",
        "variableWrite o5",
        "blockEnd o4",
        "forBegin",
        "constant o6",
        "swizzledVariableRead o2 .3",
        "constant o8",
        "declare o10",
        "swizzledVariableRead o10 .01",
        "forEnd",
        "functionEnd main",
    };
    EXPECT_EQ(LumaretTest::recordGeneration(*main), expected);
}
} // namespace
