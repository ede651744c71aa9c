/*
 * Carries uniform values from the application's side into a linked OpenGL program. Construction
 * picks a glUniform wrapper from the type and, for a copied program uniform, looks up its location
 * by name. Later uploads send the stored values only while the changed flag is set, then clear it.
 * The lookup needs a linked program, and an upload needs that program in use on the thread with
 * the current context.
 */
#include "engine/pixelprocessor/PPUniformParameterGPU.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "foundation/GLShaderProgram.h"

#include <GL/glew.h>

namespace ProcessingEngine
{
namespace
{
// The setters, through GLEW's ARB entry points. Bools are stored as 4-byte
// ints, so the int setters read them directly.
void set1i(int location, int count, const void* values)
{
    glUniform1ivARB(location, count, static_cast<const GLint*>(values));
}
void set2i(int location, int count, const void* values)
{
    glUniform2ivARB(location, count, static_cast<const GLint*>(values));
}
void set3i(int location, int count, const void* values)
{
    glUniform3ivARB(location, count, static_cast<const GLint*>(values));
}
void set4i(int location, int count, const void* values)
{
    glUniform4ivARB(location, count, static_cast<const GLint*>(values));
}
// `count` is the number of array elements, not of floats: with count 2, set3f reads 6 floats and
// set1f reads 2.
void set1f(int location, int count, const void* values)
{
    glUniform1fvARB(location, count, static_cast<const GLfloat*>(values));
}
void set2f(int location, int count, const void* values)
{
    glUniform2fvARB(location, count, static_cast<const GLfloat*>(values));
}
void set3f(int location, int count, const void* values)
{
    glUniform3fvARB(location, count, static_cast<const GLfloat*>(values));
}
void set4f(int location, int count, const void* values)
{
    glUniform4fvARB(location, count, static_cast<const GLfloat*>(values));
}
// GL_FALSE means no transposition, so the values must already be stored column by column. The same
// holds for the two larger sizes.
void setMatrix2(int location, int count, const void* values)
{
    glUniformMatrix2fvARB(location, count, GL_FALSE, static_cast<const GLfloat*>(values));
}
void setMatrix3(int location, int count, const void* values)
{
    glUniformMatrix3fvARB(location, count, GL_FALSE, static_cast<const GLfloat*>(values));
}
void setMatrix4(int location, int count, const void* values)
{
    glUniformMatrix4fvARB(location, count, GL_FALSE, static_cast<const GLfloat*>(values));
}

// A null record becomes a default-constructed one, so the parameter owns its freeze information
// and keeps no pointer to the caller's record.
PPUniformFreezeInfo copyOf(const PPUniformFreezeInfo* record)
{
    return record ? *record : PPUniformFreezeInfo();
}
} // namespace

PPUniformParameterGPU::Setter PPUniformParameterGPU::chooseSetter(int dataType, int numComponents, int elementType)
{
    if (dataType == PPDT_SCALAR || dataType == PPDT_VECTOR) {
        static const Setter intSetters[4] = {set1i, set2i, set3i, set4i};
        static const Setter floatSetters[4] = {set1f, set2f, set3f, set4f};
        // Guards the table lookups below, which use the count minus one: a float vector of 3
        // components takes index 2, set3f, while 0 or 5 would index outside the tables.
        if (numComponents < 1 || numComponents > 4)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid vector length for a uniform parameter");
        if (elementType == PPET_BOOL || elementType == PPET_INT)
            return intSetters[numComponents - 1];
        if (elementType == PPET_FLOAT)
            return floatSetters[numComponents - 1];
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid sub element type for a uniform parameter");
    }
    if (dataType == PPDT_MATRIX) {
        if (elementType != PPET_FLOAT)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Uniform parameter matrices must be of type float");
        // The component count stands for the whole square, so 9 selects the 3 x 3 setter and a
        // count such as 6 or 12 is refused.
        switch (numComponents) {
        case 4:
            return setMatrix2;
        case 9:
            return setMatrix3;
        case 16:
            return setMatrix4;
        default:
            throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                          "Invalid square matrix dimensions for a uniform parameter");
        }
    }
    throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Unknown data type for a uniform parameter");
}

// The setter is chosen in the initialiser list, so an unsupported type throws before OpenGL is
// queried. The copy constructor of the base keeps the object name, which the location lookup
// depends on.
PPUniformParameterGPU::PPUniformParameterGPU(const PPUniformParameter& programUniform, const GLShaderProgram& program,
                                             const PPUniformFreezeInfo* freezeRecord)
    : EnableSharedFromThisInternal(), PPUniformParameter(programUniform),
      setter(chooseSetter(programUniform.getDataType(), programUniform.getNumComponents(),
                          programUniform.getElementType())),
      freezeInfo(copyOf(freezeRecord))
{
    const GLint found = glGetUniformLocationARB(program.getHandle(), getName().c_str());
    // Folds a negative result into -1, the location for which glUniform calls are silently
    // ignored.
    location = found >= 0 ? found : -1;
}

// No lookup happens here, so the location stays -1 until `setLocation` is called.
PPUniformParameterGPU::PPUniformParameterGPU(int dataType, int numComponents, int elementType, PixelProcessor* owner,
                                             int arrayLength, const PPUniformFreezeInfo* freezeRecord)
    : PPUniformParameter(arrayLength, nullptr, dataType, numComponents, elementType, owner),
      setter(chooseSetter(dataType, numComponents, elementType)), freezeInfo(copyOf(freezeRecord))
{}

std::shared_ptr<PPUniformParameterGPU> PPUniformParameterGPU::create(const PPUniformParameter& programUniform,
                                                                     const GLShaderProgram& program,
                                                                     const PPUniformFreezeInfo* freezeRecord)
{
    auto parameter = std::make_shared<PPUniformParameterGPU>(programUniform, program, freezeRecord);
    // Registration waits until make_shared has returned, when the new parameter has an owning
    // shared pointer.
    parameter->registerWithSource();
    return parameter;
}

void PPUniformParameterGPU::setAllAndUpload(const void* values)
{
    setAll(values);
    upload();
}

void PPUniformParameterGPU::upload()
{
    // The flag is cleared after the setter call even when the location is -1. A location assigned
    // later therefore has to be in place before the first upload, or the value must change again
    // to be sent.
    if (!hasChanged())
        return;
    setter(location, getArrayLength(), getData());
    clearChanged();
}
} // namespace ProcessingEngine
