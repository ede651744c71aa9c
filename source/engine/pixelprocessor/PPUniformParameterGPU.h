#pragma once

#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PPUniformParameter.h"

#include <memory>

namespace ProcessingEngine
{
class GLShaderProgram;

/// The GPU program operator's copy of a program uniform: it keeps the
/// uniform's location in the linked program and the glUniform call that fits
/// its type, and uploads the value when it has changed. The application writes
/// the operator's copies through the `UniformParameter` operations.
///
/// Used on the thread with the current OpenGL context. A frozen uniform, or
/// one the shader compiler removed, has location -1, and its uploads have no
/// effect.
class PPUniformParameterGPU : public PPUniformParameter
{
public:
    /// glUniform*vARB(location, count, values), count being the array length.
    using Setter = void (*)(int location, int count, const void* values);

    /// A copy of `programUniform` (same object name, values copied or link
    /// kept) located in the linked `program`; `freezeRecord` may be null (not
    /// frozen). Use `create`, which also registers a linked copy with its
    /// source.
    PPUniformParameterGPU(const PPUniformParameter& programUniform, const GLShaderProgram& program,
                          const PPUniformFreezeInfo* freezeRecord);
    /// A new uniform with no name, a new object name of `owner`, location -1
    /// (the form of the workarounds' extra uniforms).
    PPUniformParameterGPU(int dataType, int numComponents, int elementType, PixelProcessor* owner, int arrayLength,
                          const PPUniformFreezeInfo* freezeRecord);
    ~PPUniformParameterGPU() override = default;

    static std::shared_ptr<PPUniformParameterGPU> create(const PPUniformParameter& programUniform,
                                                         const GLShaderProgram& program,
                                                         const PPUniformFreezeInfo* freezeRecord);

    /// `UniformParameter::setAll`, then `upload`.
    virtual void setAllAndUpload(const void* values);

    /// When the changed flag is set: the setter with the location, the array
    /// length and the values, then the flag is cleared. The caller has the
    /// program in use.
    virtual void upload();

    /// The setter of a type: by component count 1 to 4 for scalars and
    /// vectors (bool and int share the int setters, float the float ones), by
    /// size 2, 3 or 4 for float matrices. Throws `PPE_UNKNOWN_ERROR` "Invalid
    /// sub element type for a uniform parameter", "Invalid vector length for a
    /// uniform parameter", "Uniform parameter matrices must be of type float",
    /// "Invalid square matrix dimensions for a uniform parameter" or "Unknown
    /// data type for a uniform parameter". Touches no OpenGL state.
    static Setter chooseSetter(int dataType, int numComponents, int elementType);

    int getLocation() const { return location; }
    /// The operator sets the location of an extra uniform once it has linked.
    void setLocation(int newLocation) { location = newLocation; }
    const PPUniformFreezeInfo& getFreezeInfo() const { return freezeInfo; }
    PPUniformFreezeInfo& getFreezeInfo() { return freezeInfo; }
    Setter getSetter() const { return setter; }

    const char* getClassName() const override { return "ProcessingEngine::PPUniformParameterGPU"; }

private:
    int location = -1;
    Setter setter;
    PPUniformFreezeInfo freezeInfo;
};
} // namespace ProcessingEngine
