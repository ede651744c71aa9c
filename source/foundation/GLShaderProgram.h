#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class GLVertexShader;
class GLFragmentShader;

/// A GLSL program object of the ARB shader-object interface that owns its
/// shaders and is activated through one process-wide use stack.
///
/// The use stack lets code that activates a program, or the fixed-function
/// pipeline (`beginUseNone`), for a while give back whatever was active
/// before, in nested order: the program active in OpenGL is the newest
/// entry's, or none when that entry is the fixed-function one or the stack is
/// empty, as long as every activation goes through `beginUse`, `endUse`,
/// `beginUseNone` and `endUseNone`. The stack holds programs without owning
/// them; a program that is destroyed takes its entries off the stack.
///
/// Everything here, the stack included, is used only from the thread with the
/// current OpenGL context; destruction deletes the GL objects there.
class GLShaderProgram
{
public:
    /// An empty program: the caller attaches shaders and links it.
    /// Throws `GLException` code 1 without GLSL, 3 when the driver makes no
    /// program object.
    GLShaderProgram();

    /// A linked program of the fragment shader `fragmentSource` (none when
    /// null) and the default vertex shader. Throws as the empty form, as
    /// `GLShader`'s constructor, `GLException` code 4 "Shader linking failed"
    /// with the whole log (`getLog`) as details when the link fails, and code 0
    /// for a GL error after linking. A throwing constructor deletes every GL
    /// object it made.
    explicit GLShaderProgram(const char* fragmentSource);

    GLShaderProgram(const GLShaderProgram&) = delete;
    GLShaderProgram& operator=(const GLShaderProgram&) = delete;

    /// Ends an outstanding use (see the class comment), then deletes the
    /// shaders and the program.
    virtual ~GLShaderProgram();

    /// Take ownership of the shader (moving it out of the argument) and attach
    /// it to the program. Return false, attaching nothing and leaving the
    /// shader with the caller, when the shader list cannot grow. A null shader
    /// throws `Exception` kind `ET_NULL_POINTER`.
    bool attachVertexShader(std::unique_ptr<GLVertexShader>&& shader);
    bool attachFragmentShader(std::unique_ptr<GLFragmentShader>&& shader);

    GLhandleARB getHandle() const { return handle; }
    bool isInUse() const { return inUse; }

    /// Activates this program and puts it on the use stack as the newest
    /// entry. A program may be on the stack more than once.
    void beginUse();

    /// Nothing when this program is not in use. When it is the newest entry,
    /// that entry goes and the entry below it is activated; when something
    /// newer is active, every entry of this program goes and the active program
    /// stays.
    void endUse();

    /// Activates the fixed-function pipeline and puts the empty entry on the
    /// use stack.
    static void beginUseNone();

    /// Nothing on an empty stack. When the newest entry is the empty one it
    /// goes (and the program below it, if any, is activated); when a program is
    /// newest, every empty entry goes and that program stays active.
    static void endUseNone();

    /// The number of entries on the use stack.
    static std::size_t getUseStackDepth();

    /// The program's link log, then a line "Shader Logs", then for each vertex
    /// and then each fragment shader its name, a colon, a line feed and its
    /// compile log. Made on the first request and kept.
    /// Throws `Exception` kind `ET_OUT_OF_MEMORY` when the buffer cannot be
    /// allocated.
    const std::string& getLog();

    /// The size of the buffer `writeLog` needs for the whole log, terminating
    /// zero included.
    int getLogLength() const;

    /// Writes the log as `getLog` lays it out into `buffer`, at most `size`
    /// bytes including a terminating zero; a short buffer ends the log early
    /// (the program's own log is cut by OpenGL).
    void writeLog(char* buffer, int size) const;

    /// The default vertex shader: passes texture coordinate set 0 through and
    /// transforms the vertex by the fixed-function matrices.
    static const char* const kDefaultVertexShaderSource;

private:
    void createProgramObject();
    void releaseObjects();
    void leaveUseStack();

    std::vector<std::unique_ptr<GLVertexShader>> vertexShaders;
    std::vector<std::unique_ptr<GLFragmentShader>> fragmentShaders;
    GLhandleARB handle = 0;
    std::optional<std::string> log;
    bool inUse = false;
};
} // namespace ProcessingEngine
