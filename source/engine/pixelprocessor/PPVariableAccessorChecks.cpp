/*
 * Vets variables before scalar and vector accessors use or swap them. The public overloads fix the
 * variable kind and, for null, the error text, while two templates do the checking for both kinds.
 * A refusal is thrown before anything is returned, so a caller that gets a result can use it
 * without testing again.
 */
#include "engine/pixelprocessor/PPVariableAccessorChecks.h"

#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
template <class Variable>
const Variable& checkedNotNull(const std::shared_ptr<Variable>& variable, const char* nullText)
{
    // The test must precede the dereference. The returned reference does not extend the variable's
    // life, so the caller's pointer has to outlive its use.
    if (!variable)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, nullText);
    return *variable;
}

template <class Variable>
std::shared_ptr<Variable> checkedSameShape(const Variable& current, const std::shared_ptr<PPVariable>& replacement)
{
    // The cast gives null for a null replacement as well as for a variable of the other kind, so
    // both end in the throw below.
    auto variable = std::dynamic_pointer_cast<Variable>(replacement);
    // The null test stays first because the other tests dereference the result. Array length
    // counts too: a replacement of length 8 for a current length of 4 is refused even when the
    // elements match.
    if (!variable || variable->getElementType() != current.getElementType() ||
        variable->getNumElements() != current.getNumElements() ||
        variable->getArrayLength() != current.getArrayLength())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Attempted to replace a variable with one of a different type");
    return variable;
}
} // namespace

const PPScalarVariable& checkedAccessorVariable(const std::shared_ptr<PPScalarVariable>& variable)
{
    return checkedNotNull(variable, "A NULL variable was passed to a scalar variable accessor");
}

const PPVectorVariable& checkedAccessorVariable(const std::shared_ptr<PPVectorVariable>& variable)
{
    return checkedNotNull(variable, "A NULL variable was passed to a vector variable accessor");
}

std::shared_ptr<PPScalarVariable> checkedReplacement(const PPScalarVariable& current,
                                                     const std::shared_ptr<PPVariable>& replacement)
{
    return checkedSameShape(current, replacement);
}

std::shared_ptr<PPVectorVariable> checkedReplacement(const PPVectorVariable& current,
                                                     const std::shared_ptr<PPVariable>& replacement)
{
    return checkedSameShape(current, replacement);
}
} // namespace ProcessingEngine
