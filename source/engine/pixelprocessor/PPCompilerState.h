#pragma once

namespace ProcessingEngine
{
/// Base of the per-compilation state that every generator hook and every
/// `PPOperation::generateCode` receives; a back end derives its own state and
/// makes one for each compilation.
class PPCompilerState
{
public:
    virtual ~PPCompilerState() = default;
};
} // namespace ProcessingEngine
