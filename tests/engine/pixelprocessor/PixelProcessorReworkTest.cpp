/*
 * Checks that a reworkable copy of a pixel program stands apart from its source, and that its
 * lookup tables keep up when uniforms, operations or matching subtrees are swapped. Programs come
 * from shared builders, PixelProcessorRework::create copies them, and the tests edit the copy and
 * then compare object pointers or generated GLSL. A statement added to a copy by hand goes through
 * addOperation first and registerOperand second, because registration takes the statement's index
 * within the function. MatchFixture holds the variables, uniform and small tree-building helpers
 * that the matching tests share.
 */
#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarReadAccessor.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformScalarReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"

#include "ColourFilterProgram.h"
#include "LoopPrograms.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>

// Copies of programs with their tables, and the replacement of matching
// subtrees.

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;
using LumaretTest::LoopProgramBuilder;

// The program's GLSL with every object name replaced by its order of first
// appearance: copies take new names, everything else must be the same.
std::string canonicalSource(const PixelProcessor& program)
{
    PixelProcessorGLSLGenerator generator(true);
    const std::string text = generator.generateShaderText(program, {}, {});
    std::map<std::string, int> names;
    std::string result;
    // The word boundaries make o1 and o12 two whole names and skip an o inside a longer
    // identifier, such as the one in foo1.
    const std::regex name("\\bo[0-9]+\\b");
    auto last = text.cbegin();
    // The iterator and its matches point into text, so text has to stay alive and unchanged until
    // the loop ends.
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
        result.append(last, (*it)[0].first);
        // The size is read before the insertion, so a new name gets the next free number, while a
        // name seen before keeps its first one. For example, "o7 + o3 * o7" becomes "n0 + n1 *
        // n0".
        const auto found = names.emplace(it->str(), static_cast<int>(names.size())).first;
        result += "n" + std::to_string(found->second);
        last = (*it)[0].second;
    }
    // Adds what follows the last name; a text without any names is copied whole here, since last
    // still points at its start.
    result.append(last, text.cend());
    return result;
}

// Keeps the real object names. That suits comparing one program with itself before and after an
// edit elsewhere, where even a changed name would be a difference that canonicalSource hides.
std::string rawSource(const PixelProcessor& program)
{
    PixelProcessorGLSLGenerator generator(true);
    return generator.generateShaderText(program, {}, {});
}

// Tells sharing from copying by pointer: equal pointers mean that source and copy hold the same
// object, unequal ones that the copy has its own. The copied uniform must be a new object with the
// same parameter name and the same value.
TEST(PixelProcessorRework, CopySharesSocketsAndCopiesEverythingElse)
{
    const auto source = LumaretTest::buildColourFilterNodeByNode(LumaretTest::kIdentity4x4);
    const auto rework = PixelProcessorRework::create(*source);

    EXPECT_EQ(rework->getInputDescriptor(0), source->getInputDescriptor(0));
    EXPECT_EQ(rework->getOutputDescriptor(0), source->getOutputDescriptor(0));
    ASSERT_EQ(rework->getNumUniformParameters(), 1);
    const auto copiedUniform = rework->getUniformParameter(0);
    EXPECT_NE(copiedUniform, source->getUniformParameter(0));
    EXPECT_EQ(copiedUniform->getParameterName(), "transform");
    // 64 bytes are the 16 four-byte floats of the 4x4 matrix.
    EXPECT_EQ(std::memcmp(copiedUniform->getData(), source->getUniformParameter(0)->getData(), 64), 0);

    ASSERT_EQ(rework->getNumFunctions(), 1);
    const auto main = rework->getFunction(0);
    EXPECT_EQ(main->getName(), "main");
    const auto& sourceVariables = source->getFunction(0)->getVariables();
    ASSERT_EQ(main->getVariables().size(), sourceVariables.size());
    for (size_t v = 0; v < sourceVariables.size(); ++v) {
        EXPECT_NE(main->getVariables()[v], sourceVariables[v]);
        // A source variable leads to its counterpart at the same position, and a variable that
        // already belongs to the copy leads to itself. Callers can therefore resolve a variable
        // without knowing which program it came from.
        EXPECT_EQ(rework->resolveVariable(*sourceVariables[v]), main->getVariables()[v]);
        EXPECT_EQ(rework->resolveVariable(*main->getVariables()[v]), main->getVariables()[v]);
        // Every accessor of the copy refers to the copy's variables.
        for (const auto& reader : rework->getVariableEntry(*main->getVariables()[v]).accessors)
            EXPECT_EQ(reader->getDataObject(), main->getVariables()[v]);
    }
    // Copies never take a name the source's shared descriptors carry.
    EXPECT_NE(main->getVariables()[0]->getName(), source->getInputDescriptor(0)->getName());
    // Shared descriptors keep their names in the copy, so a copied variable taking one of them
    // would make a single GLSL name stand for two objects.
    EXPECT_NE(main->getVariables()[0]->getName(), source->getOutputDescriptor(0)->getName());

    // The stranger names the source as its owner but was not declared in it. Ownership alone gives
    // a variable no table entry, so the lookup throws instead of returning null.
    PPScalarVariable stranger("stranger", source.get());
    expectPPError([&] { rework->resolveVariable(stranger); }, PPE_UNKNOWN_ERROR, "Variable not found in table");
}

// Runs three differently built programs through the same two checks: the copy generates equivalent
// text, and an edit to the copy does not show in the source.
TEST(PixelProcessorRework, CopiedProgramGeneratesTheSourcesTextAndStaysApart)
{
    struct Row
    {
        const char* name;
        std::shared_ptr<PixelProcessor> program;
    };
    LoopProgramBuilder nest;
    LoopProgramBuilder single;
    // The uniform has to exist in the builder before the loop below refers to it by the name
    // "first".
    single.uniform("first", 2);
    const Row rows[] = {
        {"colour filter", LumaretTest::buildColourFilterWithHandles()},
        {"nest of loops", nest.nest({{0}, PPOP_LESS, {3}, 1}, {{1}, PPOP_LESS_EQUAL, {4}, 2}, 4)},
        {"uniform-bound loop", single.single({{0, "first"}, PPOP_GREATER, {-3}, -1})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the copy is made, so the last comparison also covers changes that create
        // itself might make to the source.
        const std::string before = rawSource(*row.program);
        const auto rework = PixelProcessorRework::create(*row.program);
        EXPECT_EQ(canonicalSource(*rework), canonicalSource(*row.program));

        // Editing the copy leaves the source as it was.
        const auto main = rework->getFunction(0);
        // The new variable belongs to the copy and is declared there before a statement writes to
        // it. That statement then takes the place of main's first operation.
        auto variable = std::make_shared<PPVectorVariable>(rework.get());
        rework->declareVariable(main, variable);
        rework->replaceOperation(
            main->getOperations().front(),
            std::make_shared<PPAssignmentOperation>(rework.get(), variable->createWriteAccessor(),
                                                    std::make_shared<PPScalarConstant>(1.0f, rework.get())));
        // Proves that the edit really reached the copy's text; without this, the unchanged source
        // checked next would mean little.
        EXPECT_NE(canonicalSource(*rework), canonicalSource(*row.program));
        EXPECT_EQ(rawSource(*row.program), before);
    }
}

// Swaps the uniform in slot 1 and checks both places that refer to it: the parameter list and the
// accessor through which the loop reads its start value.
TEST(PixelProcessorRework, ReplacedUniformTakesItsPlaceAndItsReaders)
{
    LoopProgramBuilder builder;
    builder.uniform("first", 2);
    builder.uniform("second", 5);
    // "second" sits in slot 1 because it was the second uniform given to the builder, and it is
    // the one the loop starts from.
    const auto rework = PixelProcessorRework::create(*builder.single({{0, "second"}, PPOP_LESS, {0, "first"}, 1}));
    const auto old = rework->getUniformParameter(1);
    auto replacement = std::make_shared<PPUniformParameter>(1, "second", PPDT_SCALAR, 1, PPET_INT, rework.get());
    rework->replaceUniformParameter(old, replacement, true);

    EXPECT_EQ(rework->getUniformParameter(1), replacement);
    // The loop's start now reads the replacement.
    std::vector<std::shared_ptr<PPForLoop>> loops;
    // Looks through main's top-level statements; the cast gives null for those that are not loops.
    for (const auto& operation : rework->getFunction(0)->getOperations())
        if (auto loop = std::dynamic_pointer_cast<PPForLoop>(operation))
            loops.push_back(loop);
    // Stops the test here on a wrong count, since the next line indexes the first loop.
    ASSERT_EQ(loops.size(), 1u);
    auto init = std::dynamic_pointer_cast<PPAssignmentOperation>(loops[0]->getInit());
    EXPECT_EQ(init->getSource()->getUniformParameter(), replacement);
    // The other uniform is untouched.
    EXPECT_EQ(rework->getUniformParameter(0)->getParameterName(), "first");

    // The first call took the old uniform out of the program, so asking again with it fails
    // instead of replacing a second time.
    expectPPError([&] { rework->replaceUniformParameter(old, replacement, true); }, PPE_UNKNOWN_ERROR,
                  "Uniform parameter not found in the pixel processor");
}

// Uses one read accessor as an operand of two operations, so a single replaceOperation call has to
// update both parents and record both uses for the new operand.
TEST(PixelProcessorRework, ReplacedOperationTakesEveryPlaceOfTheOld)
{
    LoopProgramBuilder builder;
    const auto rework = PixelProcessorRework::create(*builder.finish());
    PixelProcessor* r = rework.get();
    auto x = std::make_shared<PPScalarVariable>("x", r);
    rework->declareVariable(rework->getFunction(0), x);
    // x used in two places: p = x + x, q = x * 2.
    auto shared = std::dynamic_pointer_cast<PPDataReadAccessor>(x->createReadAccessor());
    // The shared read is operand 1 of p and operand 0 of q. The differing positions let the checks
    // below tell whether the index is kept for each parent.
    auto p = std::make_shared<PPAlgebraicOperation>(PPOP_ADD, r, std::make_shared<PPScalarConstant>(1, r), shared);
    auto q = std::make_shared<PPAlgebraicOperation>(PPOP_MULTIPLY, r, shared, std::make_shared<PPScalarConstant>(2, r));
    auto statementP = std::make_shared<PPAssignmentOperation>(r, x->createWriteAccessor(), p);
    auto statementQ = std::make_shared<PPAssignmentOperation>(r, x->createWriteAccessor(), q);
    rework->getFunction(0)->addOperation(statementP);
    rework->getFunction(0)->addOperation(statementQ);
    // Both statements are already appended, so they sit at count - 2 and count - 1. With 5
    // operands in the function, those are 3 and 4.
    const int count = rework->getFunction(0)->getNumOperands();
    rework->registerOperand(rework->getFunction(0), count - 2);
    rework->registerOperand(rework->getFunction(0), count - 1);

    auto y = std::make_shared<PPScalarConstant>(7, r);
    rework->replaceOperation(shared, y);
    EXPECT_EQ(p->getOperand(1), y);
    EXPECT_EQ(q->getOperand(0), y);
    // Uses are listed in the order in which the statements were registered, p before q, each with
    // the operand position the new node fills.
    const auto& uses = rework->getOperationUses(*y);
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].parent, p);
    EXPECT_EQ(uses[0].index, 1);
    EXPECT_EQ(uses[1].parent, q);
    EXPECT_EQ(uses[1].index, 0);

    // The relation reaches through levels: statementP holds p, and p holds y. It runs one way, so
    // y is not a user of the statement.
    EXPECT_TRUE(rework->isUserOf(*statementP, *y));
    EXPECT_FALSE(rework->isUserOf(*y, *statementP));
    // With both of its places taken over, the old accessor has no table entry left.
    expectPPError([&] { rework->getOperationUses(*shared); }, PPE_UNKNOWN_ERROR, "Operation not found in table");
}

// Gives the matching tests an empty program's copy with known contents: a and b are each assigned
// 4 once, twice is assigned 4 two times, and the uniform holds 4. The helpers build trees on that
// copy without adding them to it.
struct MatchFixture
{
    MatchFixture()
    {
        rework = PixelProcessorRework::create(*builder.finish());
        // Has to be set before the first declare call, which passes it on as the owner of the
        // objects it makes.
        r = rework.get();
        a = declare("a", {4});
        b = declare("b", {4});
        twice = declare("twice", {4, 4});
        uniform = std::make_shared<PPUniformParameter>(1, "u", PPDT_SCALAR, 1, PPET_INT, r);
        const int four = 4;
        uniform->setAll(&four);
        // The uniform was made for the copy itself and has no counterpart in a source program, so
        // it is mapped to itself.
        rework->addUniformMapping(uniform, uniform);
    }
    // A variable assigned the given constants, in that order.
    std::shared_ptr<PPScalarVariable> declare(const char* name, std::vector<int> values)
    {
        auto variable = std::make_shared<PPScalarVariable>(name, r);
        rework->declareVariable(rework->getFunction(0), variable);
        // Each assignment is registered straight after being appended, while its index is still
        // the last one. An empty list declares a variable without any assignment.
        for (int value : values) {
            rework->getFunction(0)->addOperation(std::make_shared<PPAssignmentOperation>(
                r, variable->createWriteAccessor(), std::make_shared<PPScalarConstant>(value, r)));
            rework->registerOperand(rework->getFunction(0), rework->getFunction(0)->getNumOperands() - 1);
        }
        return variable;
    }
    std::shared_ptr<PPDataReadAccessor> read(const std::shared_ptr<PPScalarVariable>& v)
    {
        return v->createReadAccessor();
    }
    // Each call makes a new node, so two constants that match do so by value and not by being one
    // object.
    std::shared_ptr<PPDataReadAccessor> constant(int v) { return std::make_shared<PPScalarConstant>(v, r); }
    std::shared_ptr<PPDataReadAccessor> op(int type, std::shared_ptr<PPDataReadAccessor> x,
                                           std::shared_ptr<PPDataReadAccessor> y)
    {
        return std::make_shared<PPAlgebraicOperation>(type, r, x, y);
    }
    bool matches(const std::shared_ptr<PPOperation>& node, const std::shared_ptr<PPOperation>& pattern,
                 bool uniforms = false)
    {
        // A new interpreter for each call keeps state from one comparison out of the next.
        PixelProcessorInterpreter interpreter(false);
        return rework->matchTrees(node, pattern, uniforms, interpreter);
    }

    LoopProgramBuilder builder;
    std::shared_ptr<PixelProcessorRework> rework;
    // Owned by rework; it is stored because the constructors of nodes and variables take a raw
    // owner pointer.
    PixelProcessor* r = nullptr;
    std::shared_ptr<PPScalarVariable> a;
    std::shared_ptr<PPScalarVariable> b;
    std::shared_ptr<PPScalarVariable> twice;
    std::shared_ptr<PPUniformParameter> uniform;
};

TEST(PixelProcessorRework, MatchesSubtreesBySameComputation)
{
    MatchFixture f;
    // Neither variable has an assignment. They must still count as different, or x - y would match
    // y - x below.
    auto x = f.declare("x", {});
    auto y = f.declare("y", {});
    struct Row
    {
        const char* name;
        std::shared_ptr<PPOperation> node;
        std::shared_ptr<PPOperation> pattern;
        bool uniforms;
        bool expected;
    };
    auto uniformRead = std::make_shared<PPUniformScalarReadAccessor>(f.uniform, f.r, nullptr);
    // The row for twice is refused even though both of its writes store 4, so an equal value is
    // not enough when the number of assignments differs. The uniform rows show that its value is
    // compared with a constant just when the flag is set, and then has to be equal.
    const Row rows[] = {
        {"x + y against y + x (commutative)", f.op(PPOP_ADD, f.read(x), f.read(y)),
         f.op(PPOP_ADD, f.read(y), f.read(x)), false, true},
        {"x - y against y - x", f.op(PPOP_SUBTRACT, f.read(x), f.read(y)), f.op(PPOP_SUBTRACT, f.read(y), f.read(x)),
         false, false},
        {"variables each assigned 4 once", f.read(f.a), f.read(f.b), false, true},
        {"a variable assigned twice", f.read(f.a), f.read(f.twice), false, false},
        {"variable read against a constant", f.read(f.a), f.constant(4), false, false},
        {"uniform against an equal constant", uniformRead, f.constant(4), true, true},
        {"uniform against a constant without the flag", uniformRead, f.constant(4), false, false},
        {"uniform against another constant", uniformRead, f.constant(5), true, false},
        {"equal constants", f.constant(3), f.constant(3), false, true},
        // Two constants compute the same only with the same value.
        {"different constants", f.constant(3), f.constant(5), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(f.matches(row.node, row.pattern, row.uniforms), row.expected);
    }
}

// Follows one replacement through a whole statement: (x + 1) * (x + 1 + x) becomes 9 * (9 + x).
TEST(PixelProcessorRework, ReplacesMatchesButNotInsideThem)
{
    MatchFixture f;
    auto x = f.declare("x", {});
    // t = (x + 1) * (x + 1 + x)
    auto first = f.op(PPOP_ADD, f.read(x), f.constant(1));
    // This match lies one level deeper than the first. The sum around it does not match the
    // pattern, so the search has to go on into its operands.
    auto inner = f.op(PPOP_ADD, f.read(x), f.constant(1));
    auto second = f.op(PPOP_ADD, inner, f.read(x));
    auto target = f.declare("t", {});
    auto statement =
        std::make_shared<PPAssignmentOperation>(f.r, target->createWriteAccessor(), f.op(PPOP_MULTIPLY, first, second));
    f.rework->getFunction(0)->addOperation(statement);
    // Registered once the whole tree is built and hung into the function, so that its operands can
    // be recorded with it.
    f.rework->registerOperand(f.rework->getFunction(0), f.rework->getFunction(0)->getNumOperands() - 1);

    // Pattern x + 1 -> 9: both places change, the match's own operands are
    // not searched (x inside it stays a read).
    EXPECT_TRUE(f.rework->replaceMatching(statement, f.op(PPOP_ADD, f.read(x), f.constant(1)), f.constant(9), false));
    // Operand 1 of an assignment is the assigned value, here the product; the checks then walk
    // down from it.
    const auto product = statement->getOperand(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<PPScalarConstant>(product->getOperand(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<PPScalarConstant>(product->getOperand(1)->getOperand(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<PPScalarReadAccessor>(product->getOperand(1)->getOperand(1)));
    // Both matches are gone, so the same call now finds nothing and reports that with false.
    EXPECT_FALSE(f.rework->replaceMatching(statement, f.op(PPOP_ADD, f.read(x), f.constant(1)), f.constant(9), false));
}
} // namespace
