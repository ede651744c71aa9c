/*
 * Checks the parts of uniform upload that can be tested without a shader: the choice of a setter
 * from data type, component count and element type, and the change tracking of uniforms whose
 * value comes from an updater. PPExtraUniformParameterGPU::update hands the uniform to the
 * updater, which compares and stores the value, and passes the returned flag on to its caller.
 */
#include "engine/pixelprocessor/PPUniformParameterGPU.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

TEST(PPUniformParameterGPU, ChooseSetterRefusesTypesWithoutAGLUniformCall)
{
    struct Row
    {
        const char* name;
        int dataType, components, elementType;
        const char* refusal;
    };
    // Each row fails at a different check. For matrices the count is the total number of
    // components: 9 is a valid 3x3 size and fails on the int type alone, while 6 is not a square.
    const Row rows[] = {
        {"double scalar", PPDT_SCALAR, 1, PPET_DOUBLE, "Invalid sub element type for a uniform parameter"},
        {"vector of five", PPDT_VECTOR, 5, PPET_FLOAT, "Invalid vector length for a uniform parameter"},
        {"int 3x3 matrix", PPDT_MATRIX, 9, PPET_INT, "Uniform parameter matrices must be of type float"},
        {"float matrix of six", PPDT_MATRIX, 6, PPET_FLOAT, "Invalid square matrix dimensions for a uniform parameter"},
        {"structure", PPDT_STRUCTURE, 4, PPET_FLOAT, "Unknown data type for a uniform parameter"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectPPError([&] { PPUniformParameterGPU::chooseSetter(row.dataType, row.components, row.elementType); },
                      PPE_UNKNOWN_ERROR, row.refusal);
    }
    // Bools and ints share the int setters.
    EXPECT_EQ(PPUniformParameterGPU::chooseSetter(PPDT_VECTOR, 3, PPET_BOOL),
              PPUniformParameterGPU::chooseSetter(PPDT_VECTOR, 3, PPET_INT));
    // Without this, the equality above would also hold for a function that ignores the element
    // type.
    EXPECT_NE(PPUniformParameterGPU::chooseSetter(PPDT_VECTOR, 3, PPET_FLOAT),
              PPUniformParameterGPU::chooseSetter(PPDT_VECTOR, 3, PPET_INT));
}

/// Answers a fixed sequence of values, reporting a change only when the value
/// differs from the stored one.
class CountingUpdater : public PPExtraUniformParameterGPUUpdater
{
public:
    // The value that the next update offers; the test sets it directly.
    int next = 0;
    int calls = 0;

    // With force the comparison is skipped and the value is stored even if it is equal. The stored
    // value is copied out with memcpy because getData() exposes raw storage.
    bool update(PPExtraUniformParameterGPU& uniform, bool force) override
    {
        ++calls;
        int current = 0;
        std::memcpy(&current, uniform.getData(), sizeof current);
        if (!force && current == next)
            return false;
        uniform.setAll(&next);
        return true;
    }
};

TEST(PPExtraUniformParameterGPU, UpdateMarksChangedOnlyWhenTheUpdaterReportsAChange)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    auto updater = std::make_shared<CountingUpdater>();
    PPUniformFreezeInfo frozen;
    frozen.frozen = true;
    auto count = std::make_shared<PPExtraUniformParameterGPU>(1, program.get(), PPDT_SCALAR, 1, PPET_INT, "// n\n",
                                                              &frozen, updater);
    EXPECT_EQ(count->getName(), "o2");
    EXPECT_EQ(count->getParameterName(), "");
    EXPECT_EQ(count->getLocation(), -1);
    EXPECT_TRUE(count->getFreezeInfo().frozen);
    std::ostringstream prelude;
    count->writePrelude(prelude);
    EXPECT_EQ(prelude.str(), "// n\n");

    // The flag is cleared first so that only update can set it. The storage starts as 0, equal to
    // next, so the unforced call reports nothing and the forced one does; then 25 differs from 0
    // and is reported without force.
    count->clearChanged();
    updater->next = 0;
    EXPECT_FALSE(count->update(false));
    EXPECT_FALSE(count->hasChanged());
    EXPECT_TRUE(count->update(true));
    EXPECT_TRUE(count->hasChanged());
    count->clearChanged();
    updater->next = 25;
    EXPECT_TRUE(count->update(false));
    EXPECT_TRUE(count->hasChanged());
    // The updater is asked on each of the three updates, also when nothing changed.
    EXPECT_EQ(updater->calls, 3);

    // Refused at construction, since a missing updater would otherwise show only at the first
    // update.
    expectPPError(
        [&] { PPExtraUniformParameterGPU(1, program.get(), PPDT_SCALAR, 1, PPET_INT, nullptr, nullptr, nullptr); },
        PPE_UNKNOWN_ERROR,
        "A NULL updater was passed to "
        "ProcessingEngine::PPExtraUniformParameterGPU::PPExtraUniformParameterGPU");
}
} // namespace
