#pragma once

#include <memory>

// Checks shared by the read and write accessors of scalar and vector
// variables, so that both sides of a variable refuse the same things with the
// same texts. Each throws `PixelProcessorException` `PPE_UNKNOWN_ERROR` and
// changes nothing.

namespace ProcessingEngine
{
class PPScalarVariable;
class PPVariable;
class PPVectorVariable;

/// `*variable`; a null variable throws "A NULL variable was passed to a
/// scalar variable accessor" (for vectors: "... vector variable accessor").
const PPScalarVariable& checkedAccessorVariable(const std::shared_ptr<PPScalarVariable>& variable);
const PPVectorVariable& checkedAccessorVariable(const std::shared_ptr<PPVectorVariable>& variable);

/// `replacement` when it is a variable of the kind of `current` with the same
/// element type, number of elements and array length; else throws "Attempted
/// to replace a variable with one of a different type".
std::shared_ptr<PPScalarVariable> checkedReplacement(const PPScalarVariable& current,
                                                     const std::shared_ptr<PPVariable>& replacement);
std::shared_ptr<PPVectorVariable> checkedReplacement(const PPVectorVariable& current,
                                                     const std::shared_ptr<PPVariable>& replacement);
} // namespace ProcessingEngine
