#pragma once

#include <memory>

// Steps shared by the constant evaluation of accessors and assignments: the
// element an index selects, and what a swizzle shows of a value or makes of
// a write. Failures are `PixelProcessorException`s with the texts given.

namespace ProcessingEngine
{
class PPConstant;
class PPDataReadAccessor;
class PixelProcessor;
class PixelProcessorInterpreter;
struct PPSwizzle;

/// 0 without an index; otherwise the index evaluated with the same flags,
/// which must be a constant of element type int: anything else throws
/// `PPE_COMPILATION_FAILED` "Invalid array index.".
int evaluateElementIndex(const std::shared_ptr<PPDataReadAccessor>& index, PixelProcessorInterpreter& interpreter,
                         bool substituteDefaults, bool freezeUniforms);

/// The components of `value` that `swizzle` selects, as a new constant of
/// `owner` (a scalar for one component); `value` itself when the swizzle is
/// not set; empty for an empty value or one whose elements are not known.
std::shared_ptr<PPConstant> selectSwizzled(const std::shared_ptr<PPConstant>& value, const PPSwizzle& swizzle,
                                           PixelProcessor* owner);

/// The value a variable holds after a write of `written` through `swizzle`
/// into `current`: `written` itself without a swizzle; otherwise `current`
/// with the selected components replaced (a one-component value fills every
/// selected one), or empty when either value is not known.
std::shared_ptr<PPConstant> mergeSwizzledWrite(const std::shared_ptr<PPConstant>& current,
                                               const std::shared_ptr<PPConstant>& written, const PPSwizzle& swizzle,
                                               PixelProcessor* owner);
} // namespace ProcessingEngine
