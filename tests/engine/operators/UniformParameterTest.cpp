/*
 * Exercises a typed array of uniform values together with its changed flag, its bounds checks, its
 * copies and its links to a source. Tests build a parameter with makeParameter, write to it, and
 * read the bytes back as ints through intsOf; expectRefusedWrite wraps writes that must throw. A
 * new parameter starts out marked as changed, so a test has to clear the flag before the write
 * whose effect it wants to observe. The later tests follow a write or a change mark from a linked
 * parameter to its source and from a source to its dependants.
 */
#include "engine/operators/UniformParameter.h"

#include "engine/operators/OperatorException.h"
#include "engine/types/PPDataTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace ProcessingEngine;

const char* const kOperatorTitle = "An error occurred whilst using an operator. Please submit a bug report";

// Every parameter made here is named "p", which the copy test relies on. It returns a shared_ptr
// because createLinked takes its source as one.
std::shared_ptr<UniformParameter> makeParameter(int arrayLength, int dataType, int components, int elementType)
{
    return std::make_shared<UniformParameter>(arrayLength, "p", dataType, components, elementType);
}

std::vector<int> intsOf(const UniformParameter& parameter)
{
    // Dividing by 4 assumes four-byte components, so use this with int parameters: three int pairs
    // take 24 bytes and give 6 values.
    std::vector<int> values(parameter.getSizeInBytes() / 4);
    std::memcpy(values.data(), parameter.getData(), parameter.getSizeInBytes());
    return values;
}

// Runs `write` on a parameter whose changed flag is cleared and whose values
// are all 7, and checks that it is refused with the out-of-bounds exception
// and leaves values and flag alone.
template <class Write>
void expectRefusedWrite(UniformParameter& parameter, Write write)
{
    // Sized from the whole parameter, since setAll takes no length and replaces every component.
    std::vector<int> sevens(parameter.getSizeInBytes() / 4, 7);
    parameter.setAll(sevens.data());
    // Must follow setAll, which raises the flag itself; the final check would otherwise fail even
    // for a correctly refused write.
    parameter.clearChanged();
    try {
        write(parameter);
        // ADD_FAILURE does not return, unlike FAIL, so the value and flag checks below still show
        // what an accepted write did.
        ADD_FAILURE() << "write was accepted";
    } catch (const OperatorException& e) {
        EXPECT_EQ(e.getCode(), OE_OPERATOR_ERROR);
        EXPECT_EQ(e.getTitle(), kOperatorTitle);
        EXPECT_EQ(e.getDetails(), "Array index out of bounds");
    }
    EXPECT_EQ(intsOf(parameter), sevens);
    EXPECT_FALSE(parameter.hasChanged());
}

TEST(UniformParameter, SizesFollowTypeAndArrayLength)
{
    struct Row
    {
        const char* name;
        int arrayLength, dataType, components, elementType;
        int expectedBytes, expectedBytesPerElement;
    };
    // Total bytes are array length * components * component size, and bytes per element leave out
    // the array length: 5 * 3 * 4 = 60 and 60 / 5 = 12 for the int row, 3 * 2 * 8 = 48 and 48 / 3
    // = 16 for the double row.
    const Row rows[] = {
        {"4x4 float matrix", 1, PPDT_MATRIX, 16, PPET_FLOAT, 64, 64},
        {"bool scalar takes 4 bytes", 1, PPDT_SCALAR, 1, PPET_BOOL, 4, 4},
        {"int vec3 array of 5", 5, PPDT_VECTOR, 3, PPET_INT, 60, 12},
        {"double vec2 array of 3", 3, PPDT_VECTOR, 2, PPET_DOUBLE, 48, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UniformParameter p(row.arrayLength, "transform", row.dataType, row.components, row.elementType);
        EXPECT_EQ(p.getSizeInBytes(), row.expectedBytes);
        EXPECT_EQ(p.getBytesPerElement(), row.expectedBytesPerElement);
        EXPECT_EQ(p.getArrayLength(), row.arrayLength);
        EXPECT_EQ(p.getParameterName(), "transform");
        EXPECT_TRUE(p.hasChanged());
        const auto* bytes = static_cast<const unsigned char*>(p.getData());
        // Storage starts zeroed. ASSERT ends the test at the first wrong byte instead of reporting
        // up to 64 of them.
        for (int i = 0; i < row.expectedBytes; ++i)
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
}

TEST(UniformParameter, NullNameBecomesEmpty)
{
    UniformParameter p(1, nullptr, PPDT_SCALAR, 1, PPET_FLOAT);
    EXPECT_EQ(p.getParameterName(), "");
}

TEST(UniformParameter, RefusesInvalidTypes)
{
    try {
        UniformParameter p(1, "s", PPDT_SCALAR, 1, 5);
        FAIL() << "element type 5 accepted";
    } catch (const OperatorException&) {
        // Handlers are tried from top to bottom, so this one stands before the Exception handler
        // to tell an operator error apart from the expected one.
        FAIL() << "the element type is refused by the size lookup, not as an operator error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
        EXPECT_EQ(e.getDetails(), "Invalid element type passed to ProcessingEngine::getPPElementTypeSize");
    }
    try {
        UniformParameter p(1, "s", PPDT_STRUCTURE, 4, PPET_FLOAT);
        FAIL() << "structure accepted";
    } catch (const OperatorException& e) {
        // A structure is refused with a different code and title from an out-of-bounds write,
        // which reports OE_OPERATOR_ERROR.
        EXPECT_EQ(e.getCode(), OE_UNKNOWN_ERROR);
        EXPECT_EQ(e.getTitle(), "An unknown operator error occurred");
        EXPECT_EQ(e.getDetails(), "Uniform variable structures not supported.");
    }
    // Without an element the bytes per element cannot be computed.
    EXPECT_THROW(UniformParameter(0, "s", PPDT_SCALAR, 1, PPET_FLOAT), OperatorException);
    EXPECT_THROW(UniformParameter(1, "s", PPDT_VECTOR, 0, PPET_FLOAT), OperatorException);
}

TEST(UniformParameter, WritesWithinTheArray)
{
    auto p = makeParameter(3, PPDT_VECTOR, 2, PPET_INT);
    const int all[6] = {1, 2, 3, 4, 5, 6};
    p->clearChanged();
    // Start and count are in array elements, not ints: a count of 3 copies three pairs, all 6
    // ints.
    p->setValues(all, 0, 3);
    EXPECT_EQ(intsOf(*p), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(p->hasChanged());

    const int pair[2] = {8, 9};
    p->clearChanged();
    // Element 2 begins at int 2 * 2 = 4, so only the last pair changes.
    p->setValue(pair, 2);
    EXPECT_EQ(intsOf(*p), (std::vector<int>{1, 2, 3, 4, 8, 9}));
    EXPECT_TRUE(p->hasChanged());

    p->setValues(pair, 1, 1);
    EXPECT_EQ(intsOf(*p), (std::vector<int>{1, 2, 8, 9, 8, 9}));

    int firstOfSecond = 0;
    std::memcpy(&firstOfSecond, p->getValue(1), sizeof firstOfSecond);
    EXPECT_EQ(firstOfSecond, 8);
    // Reading out of range yields a null pointer, whereas writing out of range throws.
    EXPECT_EQ(p->getValue(3), nullptr);
    EXPECT_EQ(p->getValue(-1), nullptr);
}

TEST(UniformParameter, RefusesWritesOutsideTheArrayAndChangesNothing)
{
    // Zeros differ from the sevens set beforehand, so a write that slipped through would show in
    // the values.
    const int values[8] = {};
    struct Row
    {
        const char* name;
        int first, count;
    };
    // The array has 3 elements, so 2 + 2 = 4 overruns it. A negative count needs its own check, as
    // 0 + -1 stays below the length. A start of 4 is refused even though a count of 0 would copy
    // nothing.
    const Row runs[] = {
        {"run past the end", 2, 2},
        {"negative first", -1, 1},
        {"negative count", 0, -1},
        {"start past the end", 4, 0},
    };
    for (const Row& row : runs) {
        SCOPED_TRACE(row.name);
        auto p = makeParameter(3, PPDT_SCALAR, 1, PPET_INT);
        expectRefusedWrite(*p, [&](UniformParameter& q) { q.setValues(values, row.first, row.count); });
    }
    // 3 is the first index past the end, the nearest invalid one above; -1 is the nearest below.
    for (int index : {3, -1}) {
        SCOPED_TRACE(index);
        auto p = makeParameter(3, PPDT_SCALAR, 1, PPET_INT);
        expectRefusedWrite(*p, [&](UniformParameter& q) { q.setValue(values, index); });
    }
}

TEST(UniformParameter, SetAllReplacesTheWholeValueAndIgnoresNull)
{
    auto p = makeParameter(1, PPDT_MATRIX, 16, PPET_FLOAT);
    std::array<float, 16> identity{};
    // Steps of 5 hit indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix.
    for (int i = 0; i < 4; ++i)
        identity[i * 5] = 1.0f;
    p->clearChanged();
    p->setAll(identity.data());
    EXPECT_TRUE(p->hasChanged());
    EXPECT_EQ(std::memcmp(p->getData(), identity.data(), 64), 0);

    // With the flag cleared first, a null pointer must leave both the flag and the 64 bytes
    // untouched.
    p->clearChanged();
    p->setAll(nullptr);
    EXPECT_FALSE(p->hasChanged());
    EXPECT_EQ(std::memcmp(p->getData(), identity.data(), 64), 0);
}

TEST(UniformParameter, CopyHasItsOwnStorage)
{
    auto source = makeParameter(2, PPDT_SCALAR, 1, PPET_INT);
    const int values[2] = {4, 5};
    source->setValues(values, 0, 2);
    // Cleared before copying, so the set flag found on the copy cannot have been taken over from
    // the source.
    source->clearChanged();

    auto copy = UniformParameter::createCopy(*source);
    EXPECT_EQ(intsOf(*copy), (std::vector<int>{4, 5}));
    EXPECT_NE(copy->getData(), source->getData());
    EXPECT_TRUE(copy->hasChanged());
    EXPECT_EQ(copy->getParameterName(), "p");

    // Writing to the copy would reveal shared storage or a link, through either the source's
    // values or its flag.
    const int six = 6;
    copy->setValue(&six, 0);
    EXPECT_EQ(intsOf(*source), (std::vector<int>{4, 5}));
    EXPECT_FALSE(source->hasChanged());
}

TEST(UniformParameter, LinkedParameterShowsAndWritesItsSource)
{
    auto source = makeParameter(2, PPDT_SCALAR, 1, PPET_INT);
    auto linked = UniformParameter::createLinked(source);
    EXPECT_EQ(linked->getLinkedSource(), source);
    // Equal addresses show that a linked parameter reads the source's storage directly and holds
    // no separate value to keep in step.
    EXPECT_EQ(linked->getData(), source->getData());
    EXPECT_EQ(linked->getValue(1), source->getValue(1));

    // Both flags are cleared so that the single write through the link has to raise both.
    source->clearChanged();
    linked->clearChanged();
    const int values[2] = {10, 20};
    linked->setValues(values, 0, 2);
    EXPECT_EQ(intsOf(*source), (std::vector<int>{10, 20}));
    EXPECT_TRUE(source->hasChanged());
    EXPECT_TRUE(linked->hasChanged());

    // Bounds are those of the linked parameter's own array.
    expectRefusedWrite(*linked, [&](UniformParameter& q) { q.setValue(values, 2); });
}

TEST(UniformParameter, ChangeOfTheSourceSpreadsToEveryLiveDependant)
{
    auto source = makeParameter(1, PPDT_SCALAR, 1, PPET_FLOAT);
    auto first = UniformParameter::createLinked(source);
    auto dropped = UniformParameter::createLinked(source);
    // A copy of a linked parameter is linked to the same source and registers
    // as one more dependant of it.
    auto copyOfLinked = UniformParameter::createCopy(*first);
    EXPECT_EQ(copyOfLinked->getLinkedSource(), source);
    EXPECT_EQ(source->getNumDependants(), 3);

    // The count is checked again only after the next change of the source; nothing here fixes what
    // it is in between.
    dropped.reset();
    for (auto* p : {source.get(), first.get(), copyOfLinked.get()})
        p->clearChanged();

    const float half = 0.5f;
    // The change must reach both remaining dependants and cope with the one that has been
    // destroyed.
    source->setAll(&half);
    EXPECT_TRUE(first->hasChanged());
    EXPECT_TRUE(copyOfLinked->hasChanged());
    EXPECT_EQ(source->getNumDependants(), 2);

    float read = 0.0f;
    // Reading through the copy shows that its link gives access to the source's new value, beyond
    // the change mark alone.
    std::memcpy(&read, copyOfLinked->getData(), sizeof read);
    EXPECT_EQ(read, 0.5f);
}

TEST(UniformParameter, LinkingToALinkedParameterLinksToItsSource)
{
    auto source = makeParameter(1, PPDT_SCALAR, 1, PPET_FLOAT);
    auto first = UniformParameter::createLinked(source);
    // Links do not form chains: linking to `first` resolves to `source`, so a change mark reaches
    // `second` without depending on `first`.
    auto second = UniformParameter::createLinked(first);
    EXPECT_EQ(second->getLinkedSource(), source);
    second->clearChanged();
    // Marking alone is enough to notify dependants; no value has to be written.
    source->markChanged();
    EXPECT_TRUE(second->hasChanged());
}
} // namespace
