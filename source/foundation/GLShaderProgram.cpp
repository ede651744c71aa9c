/*
 * Builds GLSL programs from owned shaders and keeps track of which program is active. Construction
 * makes the program object, attaches the shaders, links and checks the result; any failure after
 * the object exists releases everything again. Activation goes through one stack shared by all
 * programs: beginning a use pushes an entry, and ending the newest use reactivates the entry below
 * it. The stack holds plain pointers, so a program removes itself before it is destroyed. The log
 * joins the program's own text with that of each attached shader.
 */
#include "foundation/GLShaderProgram.h"

#include "foundation/Exception.h"
#include "foundation/GLException.h"
#include "foundation/GLShader.h"
#include "foundation/GLSupport.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace ProcessingEngine
{
namespace
{
// The process-wide use stack, newest entry at the back; a null entry stands
// for the fixed-function pipeline.
std::vector<GLShaderProgram*>& useStack()
{
    static std::vector<GLShaderProgram*> stack;
    return stack;
}

// Brings OpenGL in line with the top of the stack; an empty stack and a null entry both select the
// fixed-function pipeline.
void activateNewest()
{
    const auto& stack = useStack();
    glUseProgramObjectARB(!stack.empty() && stack.back() ? stack.back()->getHandle() : 0);
}

// Removes every entry of the program, not just the newest, and makes no OpenGL call. A null
// argument removes all fixed-function entries.
void removeEntries(const GLShaderProgram* program)
{
    auto& stack = useStack();
    stack.erase(std::remove(stack.begin(), stack.end(), program), stack.end());
}

template <class Shader>
bool appendShader(std::vector<std::unique_ptr<Shader>>& shaders, std::unique_ptr<Shader>& shader, GLhandleARB program,
                  const char* operation)
{
    if (!shader)
        throw Exception(ET_NULL_POINTER, std::string("NULL pointer passed to ") + operation);
    // The slot is made before ownership moves. If the vector cannot grow, the caller still owns
    // the shader and the program object is untouched.
    try {
        shaders.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    shaders.back() = std::move(shader);
    glAttachObjectARB(program, shaders.back()->getHandle());
    return true;
}
} // namespace

const char* const GLShaderProgram::kDefaultVertexShaderSource = "void main(void){\n"
                                                                "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                                                "    gl_Position = ftransform();\n"
                                                                "}\n";

GLShaderProgram::GLShaderProgram()
{
    createProgramObject();
}

GLShaderProgram::GLShaderProgram(const char* fragmentSource)
{
    // Stays outside the try block: if this throws, there is no program object to release yet.
    createProgramObject();
    try {
        // Without a fragment source only the default vertex shader is attached, and fragments go
        // through the fixed-function stage.
        if (fragmentSource) {
            auto fragment = std::make_unique<GLFragmentShader>(fragmentSource);
            if (!attachFragmentShader(std::move(fragment)))
                throw Exception(ET_OUT_OF_MEMORY, "");
        }
        auto vertex = std::make_unique<GLVertexShader>(kDefaultVertexShaderSource);
        if (!attachVertexShader(std::move(vertex)))
            throw Exception(ET_OUT_OF_MEMORY, "");

        glLinkProgramARB(handle);
        GLint linked = 0;
        glGetObjectParameterivARB(handle, GL_OBJECT_LINK_STATUS_ARB, &linked);
        // The log is read while the program and its shaders still exist; the handler below deletes
        // them.
        if (!linked)
            throw GLException("Shader linking failed", getLog(), 4);
        // Attaching does not check for errors itself, so an error raised there also surfaces here.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            throw glErrorException(error);
    } catch (...) {
        // The destructor does not run for a throwing constructor.
        releaseObjects();
        throw;
    }
}

GLShaderProgram::~GLShaderProgram()
{
    // With this program begun twice, the stack holds it twice: `endUse` pops one entry and
    // reactivates the same program, then `leaveUseStack` removes the other and activates what lies
    // below.
    if (inUse)
        endUse();
    // A program begun twice can still be on the stack after its use ended;
    // the stack must not keep a pointer to a destroyed program.
    leaveUseStack();
    releaseObjects();
}

void GLShaderProgram::createProgramObject()
{
    // Drains stale errors, so that the check after linking reports our own.
    checkGLContext();
    if (!isGLSLAvailable())
        throw GLException("GLSL is unavailable for your graphics hardware", "", 1);
    handle = glCreateProgramObjectARB();
    if (handle == 0)
        throw GLException("Could not create a shader program", "", 3);
}

void GLShaderProgram::releaseObjects()
{
    // A zero handle marks a program already released, which makes a second call harmless.
    if (handle == 0)
        return;
    // Detaching comes first because OpenGL keeps a deleted shader alive for as long as it is
    // attached to a program.
    for (auto& shader : vertexShaders)
        glDetachObjectARB(handle, shader->getHandle());
    vertexShaders.clear();
    for (auto& shader : fragmentShaders)
        glDetachObjectARB(handle, shader->getHandle());
    fragmentShaders.clear();
    glDeleteObjectARB(handle);
    handle = 0;
}

void GLShaderProgram::leaveUseStack()
{
    auto& stack = useStack();
    if (std::find(stack.begin(), stack.end(), this) == stack.end())
        return;
    // Has to be read before the removal changes the top. If another program is on top, the active
    // program stays as it is.
    const bool wasActive = stack.back() == this;
    removeEntries(this);
    if (wasActive)
        activateNewest();
}

bool GLShaderProgram::attachVertexShader(std::unique_ptr<GLVertexShader>&& shader)
{
    return appendShader(vertexShaders, shader, handle, "ProcessingEngine::GLShaderProgram::attachVertexShader");
}

bool GLShaderProgram::attachFragmentShader(std::unique_ptr<GLFragmentShader>&& shader)
{
    return appendShader(fragmentShaders, shader, handle, "ProcessingEngine::GLShaderProgram::attachFragmentShader");
}

void GLShaderProgram::beginUse()
{
    glUseProgramObjectARB(handle);
    useStack().push_back(this);
    inUse = true;
}

void GLShaderProgram::endUse()
{
    if (!inUse)
        return;
    auto& stack = useStack();
    if (!stack.empty() && stack.back() == this) {
        stack.pop_back();
        activateNewest();
    } else {
        // Ended out of order: with A begun before B, ending A leaves only B on the stack, and B
        // stays active without an OpenGL call.
        removeEntries(this);
    }
    inUse = false;
}

void GLShaderProgram::beginUseNone()
{
    glUseProgramObjectARB(0);
    useStack().push_back(nullptr);
}

void GLShaderProgram::endUseNone()
{
    auto& stack = useStack();
    if (stack.empty())
        return;
    if (stack.back() == nullptr) {
        stack.pop_back();
        // Below an empty entry the fixed-function pipeline is already active;
        // only a program needs activating.
        if (!stack.empty() && stack.back() != nullptr)
            glUseProgramObjectARB(stack.back()->getHandle());
    } else {
        // A program is on top and stays active; the null entries beneath it are dropped.
        removeEntries(nullptr);
    }
}

std::size_t GLShaderProgram::getUseStackDepth()
{
    return useStack().size();
}

const std::string& GLShaderProgram::getLog()
{
    // The text is gathered on the first call and kept; later calls return that same string.
    if (!log) {
        const int length = getLogLength();
        std::vector<char> buffer;
        try {
            buffer.assign(static_cast<std::size_t>(length), '\0');
        } catch (const std::bad_alloc&) {
            throw Exception(ET_OUT_OF_MEMORY, "Could not allocate memory for a shader program log.");
        }
        writeLog(buffer.data(), length);
        log = std::string(buffer.data());
    }
    return *log;
}

int GLShaderProgram::getLogLength() const
{
    auto infoLogLength = [](GLhandleARB object) {
        GLint length = 0;
        glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
        return static_cast<int>(length);
    };
    // The 14 is the 13 characters of the "Shader Logs" heading with its two line breaks, plus the
    // terminating zero. Each shader adds 2 for the colon and line break after its name.
    int length = infoLogLength(handle) + 14;
    for (const auto& shader : vertexShaders)
        length += static_cast<int>(shader->getName().size()) + infoLogLength(shader->getHandle()) + 2;
    for (const auto& shader : fragmentShaders)
        length += static_cast<int>(shader->getName().size()) + infoLogLength(shader->getHandle()) + 2;
    return length;
}

void GLShaderProgram::writeLog(char* buffer, int size) const
{
    if (buffer == nullptr || size <= 0)
        return;
    GLsizei written = 0;
    glGetInfoLogARB(handle, size, &written, buffer);
    // The heading needs 13 characters and a terminator. With size 68 and 20 characters written,
    // the limit is 55, so it fits and the shader logs start at position 33.
    if (written >= size - 13)
        return;
    std::snprintf(buffer + written, static_cast<std::size_t>(size - written), "\nShader Logs\n");
    int position = written + 13;

    auto writeShaderLog = [&](const GLShader& shader) {
        const int nameLength = static_cast<int>(shader.getName().size());
        // Stops unless the name, the colon, the line break and a terminator all fit, so at least
        // one byte is left for the log call below. What was written so far stays terminated.
        if (position >= size - nameLength - 2)
            return false;
        std::snprintf(buffer + position, static_cast<std::size_t>(size - position), "%s:\n", shader.getName().c_str());
        position += nameLength + 2;
        GLsizei shaderWritten = 0;
        glGetInfoLogARB(shader.getHandle(), size - position, &shaderWritten, buffer + position);
        position += shaderWritten;
        return true;
    };
    // Vertex shaders come before fragment shaders, and the first one that does not fit ends the
    // log.
    for (const auto& shader : vertexShaders) {
        if (!writeShaderLog(*shader))
            return;
    }
    for (const auto& shader : fragmentShaders) {
        if (!writeShaderLog(*shader))
            return;
    }
}
} // namespace ProcessingEngine
