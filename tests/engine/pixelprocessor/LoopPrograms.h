#pragma once

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformScalarReadAccessor.h"
#include "engine/pixelprocessor/PPVectorCastOperation.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include <memory>
#include <string>

// Loop programs for the tests: no handle makes loops (only the driver
// workarounds and cloning do), so the tests build them node by node.
//
// Every program reads its input into acc, runs its loops adding
// vec4(outer, inner, outer * n + inner, 1) / 64 in the innermost body (sixty-fourths
// keep every sum exact in float, so the pixels do not depend on the order
// in which a driver adds), and
// writes acc to the output: each pixel then shows how often and with which
// counter values the body ran.

namespace LumaretTest
{
using namespace ProcessingEngine;

/// One bound of a loop: a constant, or a scalar int uniform of the program.
struct LoopBound
{
    int value = 0;
    const char* uniform = nullptr;
};

/// One loop header: for (v = start; v <op> end; v += step), written with ++v
/// for a step of 1 and as an assignment v = v + step otherwise.
struct LoopHeader
{
    LoopBound start;
    int comparison = PPOP_LESS;
    LoopBound end;
    int step = 1;
};

class LoopProgramBuilder
{
public:
    LoopProgramBuilder() : program(std::make_shared<PixelProcessor>(1, 1)), p(program.get())
    {
        auto image = std::make_shared<DTDImage>();
        input = std::make_shared<PPDataTypeDescriptor>("input", p, image);
        program->setSocketType(input, PPST_INPUT, 0);
        output = std::make_shared<PPDataTypeDescriptor>("output", p, image);
        program->setSocketType(output, PPST_OUTPUT, 0);
        acc = std::make_shared<PPVectorVariable>(p);
        program->addVariable(acc);
        program->addOperation(std::make_shared<PPAssignmentOperation>(p, acc->createWriteAccessor(),
                                                                      std::make_shared<PPInputAccessor>(p, input)));
    }

    /// A scalar int uniform, appended to the program's uniforms.
    std::shared_ptr<PPUniformParameter> uniform(const char* name, int value)
    {
        auto parameter = std::make_shared<PPUniformParameter>(1, name, PPDT_SCALAR, 1, PPET_INT, p);
        parameter->setAll(&value);
        program->addUniformParameter(parameter);
        return parameter;
    }

    std::shared_ptr<PPDataReadAccessor> read(const LoopBound& bound)
    {
        if (!bound.uniform)
            return std::make_shared<PPScalarConstant>(bound.value, p);
        auto parameter = program->getUniformParameter(bound.uniform);
        return std::make_shared<PPUniformScalarReadAccessor>(parameter, p, nullptr);
    }

    /// A loop over a new counter declared in "main".
    std::shared_ptr<PPForLoop> loop(const LoopHeader& header, std::shared_ptr<PPScalarVariable>& counter)
    {
        counter = std::make_shared<PPScalarVariable>("counter", p, PPET_INT);
        program->getFunction(0)->addVariable(counter);
        auto init = std::make_shared<PPAssignmentOperation>(p, counter->createWriteAccessor(), read(header.start));
        auto condition = std::make_shared<PPAlgebraicOperation>(header.comparison, p, counter->createReadAccessor(),
                                                                read(header.end));
        std::shared_ptr<PPOperation> increment;
        if (header.step == 1) {
            increment =
                std::make_shared<PPAlgebraicOperation>(PPOP_PRE_INCREMENT, p, counter->createReadAccessor(), nullptr);
        } else {
            increment = std::make_shared<PPAssignmentOperation>(
                p, counter->createWriteAccessor(),
                std::make_shared<PPAlgebraicOperation>(PPOP_ADD, p, counter->createReadAccessor(),
                                                       std::make_shared<PPScalarConstant>(header.step, p)));
        }
        return std::make_shared<PPForLoop>(p, init, condition, increment);
    }

    /// acc = acc + vec4(outer, inner, outer * multiplier + inner, 1.0) / 64
    std::shared_ptr<PPOperation> accumulate(const std::shared_ptr<PPScalarVariable>& outer,
                                            const std::shared_ptr<PPScalarVariable>& inner, int multiplier)
    {
        auto index = std::make_shared<PPAlgebraicOperation>(
            PPOP_ADD, p,
            std::make_shared<PPAlgebraicOperation>(PPOP_MULTIPLY, p, outer->createReadAccessor(),
                                                   std::make_shared<PPScalarConstant>(multiplier, p)),
            inner->createReadAccessor());
        auto cast = std::make_shared<PPVectorCastOperation>(PPET_FLOAT, p, outer->createReadAccessor(),
                                                            inner->createReadAccessor(), index,
                                                            std::make_shared<PPScalarConstant>(1.0f, p));
        auto scaled = std::make_shared<PPAlgebraicOperation>(PPOP_MULTIPLY, p, cast,
                                                             std::make_shared<PPScalarConstant>(0.015625f, p));
        auto sum = std::make_shared<PPAlgebraicOperation>(PPOP_ADD, p, acc->createReadAccessor(), scaled);
        return std::make_shared<PPAssignmentOperation>(p, acc->createWriteAccessor(), sum);
    }

    /// A single loop: acc += vec4(i, i, i * 0 + i, 1) * 0.01.
    std::shared_ptr<PixelProcessor> single(const LoopHeader& header)
    {
        std::shared_ptr<PPScalarVariable> i;
        auto l = loop(header, i);
        l->addOperation(accumulate(i, i, 0));
        program->addOperation(l);
        return finish();
    }

    /// Two nested loops; the body's index uses `multiplier` (the inner count
    /// makes it the merged counter).
    std::shared_ptr<PixelProcessor> nest(const LoopHeader& outerHeader, const LoopHeader& innerHeader, int multiplier)
    {
        std::shared_ptr<PPScalarVariable> y;
        std::shared_ptr<PPScalarVariable> x;
        auto outer = loop(outerHeader, y);
        auto inner = loop(innerHeader, x);
        inner->addOperation(accumulate(y, x, multiplier));
        outer->addOperation(inner);
        program->addOperation(outer);
        return finish();
    }

    /// A float uniform that no loop reads: the output becomes acc * it.
    /// Call before `single` or `nest`.
    std::shared_ptr<PPUniformParameter> scaleOutputBy(const char* name, float value)
    {
        gain = std::make_shared<PPUniformParameter>(1, name, PPDT_SCALAR, 1, PPET_FLOAT, p);
        gain->setAll(&value);
        program->addUniformParameter(gain);
        return gain;
    }

    std::shared_ptr<PixelProcessor> finish()
    {
        if (gain) {
            auto scaled =
                std::make_shared<PPAlgebraicOperation>(PPOP_MULTIPLY, p, acc->createReadAccessor(),
                                                       std::make_shared<PPUniformScalarReadAccessor>(gain, p, nullptr));
            program->addOperation(std::make_shared<PPAssignmentOperation>(p, acc->createWriteAccessor(), scaled));
        }
        program->addOperation(std::make_shared<PPAssignmentOperation>(p, std::make_shared<PPOutputAccessor>(p, output),
                                                                      acc->createReadAccessor()));
        return program;
    }

    std::shared_ptr<PixelProcessor> program;
    PixelProcessor* p;
    std::shared_ptr<PPDataTypeDescriptor> input;
    std::shared_ptr<PPDataTypeDescriptor> output;
    std::shared_ptr<PPVectorVariable> acc;
    std::shared_ptr<PPUniformParameter> gain;
};
} // namespace LumaretTest
