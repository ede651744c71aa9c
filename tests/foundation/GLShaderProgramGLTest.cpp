/*
 * Exercises shader programs against a live GL context: drawing through them, linking, error
 * reports and the stack of programs in use. Results are compared with what GL itself reports,
 * through raw ARB calls, and the expected logs come from raw shader objects, so the checks do not
 * depend on a driver's wording. The use stack is shared by the programs, so a test that begins a
 * use has to end it or destroy the program, or later tests would start with a program bound.
 */
#include "foundation/GLShaderProgram.h"

#include "foundation/GLException.h"
#include "foundation/GLShader.h"
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ProcessingEngine::GLException;
using ProcessingEngine::GLFragmentShader;
using ProcessingEngine::GLShader;
using ProcessingEngine::GLShaderProgram;
using ProcessingEngine::GLVertexShader;

using GLShaderProgramTest = GLContextFixture;

// The stray word after the constructor call breaks the grammar, so compilation fails and leaves a
// log to compare.
const char* const kBadFragmentSource = "void main(void){ gl_FragColor = vec4(1.0) oops }\n";

// Asks GL rather than the class under test which program is bound, so that a stack that disagrees
// with the driver is noticed. The result is 0 while fixed-function processing is active.
GLhandleARB activeProgram()
{
    return glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
}

using GLStateProbe::readPixel;

// Reads the whole log of a shader or program object. GL reports a length of 0 when there is no
// log, and the extra byte keeps the buffer non-empty even then. The string is built from the
// written count, which leaves out the terminator, so logs can be joined and compared directly.
std::string infoLog(GLhandleARB object)
{
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    GLsizei written = 0;
    glGetInfoLogARB(object, static_cast<GLsizei>(text.size()), &written, text.data());
    return std::string(text.data(), static_cast<std::size_t>(written));
}

// Returns the shader object whether or not it compiled, since the tests want the log of a failed
// one. The caller has to delete it.
GLhandleARB compileRaw(GLenum type, const char* source)
{
    const GLhandleARB shader = glCreateShaderObjectARB(type);
    glShaderSourceARB(shader, 1, &source, nullptr);
    glCompileShaderARB(shader);
    return shader;
}

TEST_F(GLShaderProgramTest, FragmentProgramColoursWhatIsDrawn)
{
    GLShaderProgram program("void main(void){ gl_FragColor = vec4(1.0, 0.5, 0.25, 1.0); }\n");
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    program.beginUse();
    drawViewportQuad();
    program.endUse();

    const auto pixel = readPixel(100, 30);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 64, 1);
    // After endUse nothing may stay bound, or later fixed-function drawing would still run through
    // this program.
    EXPECT_EQ(activeProgram(), 0u);
}

TEST_F(GLShaderProgramTest, DefaultVertexShaderPassesTextureCoordinatesThrough)
{
    GLShaderProgram program("void main(void){ gl_FragColor = vec4(gl_TexCoord[0].st, 0.0, 1.0); }\n");
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    program.beginUse();
    drawViewportQuad();
    program.endUse();

    // Pixel (x, y) has its centre at texture coordinate ((x + 0.5) / w, (y + 0.5) / h).
    struct Probe
    {
        int x, y;
    };
    // In a 256 x 256 viewport, probe (64, 192) should read red 64.5 / 256 x 255 = 64.2 and green
    // 192.5 / 256 x 255 = 191.7. The three probes differ in x and y, so swapped or flipped
    // coordinates would show.
    for (const Probe probe : {Probe{0, 0}, Probe{64, 192}, Probe{200, 10}}) {
        const auto pixel = readPixel(probe.x, probe.y);
        EXPECT_NEAR(pixel[0], (probe.x + 0.5) / viewport[2] * 255.0, 1.0) << probe.x << "," << probe.y;
        EXPECT_NEAR(pixel[1], (probe.y + 0.5) / viewport[3] * 255.0, 1.0) << probe.x << "," << probe.y;
    }
}

TEST_F(GLShaderProgramTest, NullFragmentSourceLinksTheDefaultVertexShaderAlone)
{
    // A null source means that no fragment shader is attached at all, so the program must link
    // with exactly one attached object.
    GLShaderProgram program(nullptr);
    EXPECT_NE(program.getHandle(), 0u);
    GLint linked = 0;
    glGetObjectParameterivARB(program.getHandle(), GL_OBJECT_LINK_STATUS_ARB, &linked);
    EXPECT_TRUE(linked);
    GLint attached = 0;
    glGetObjectParameterivARB(program.getHandle(), GL_OBJECT_ATTACHED_OBJECTS_ARB, &attached);
    EXPECT_EQ(attached, 1);
}

TEST_F(GLShaderProgramTest, SyntaxErrorThrowsLinkFailureWithTheAssembledLog)
{
    // The expected log is built from raw GL objects made from the same texts.
    const GLhandleARB vertex = compileRaw(GL_VERTEX_SHADER_ARB, GLShaderProgram::kDefaultVertexShaderSource);
    const GLhandleARB fragment = compileRaw(GL_FRAGMENT_SHADER_ARB, kBadFragmentSource);
    const GLhandleARB raw = glCreateProgramObjectARB();
    glAttachObjectARB(raw, fragment);
    glAttachObjectARB(raw, vertex);
    glLinkProgramARB(raw);
    // The text is the link log, a heading, then one part per shader, each led by a line with a
    // colon. The vertex shader's part comes before the fragment shader's, although the fragment
    // shader was attached first.
    const std::string expected = infoLog(raw) + "\nShader Logs\n" + ":\n" + infoLog(vertex) + ":\n" + infoLog(fragment);
    const std::string fragmentLog = infoLog(fragment);
    // The logs have been copied into strings by now; once the objects are deleted their handles
    // can no longer be queried.
    glDeleteObjectARB(raw);
    glDeleteObjectARB(vertex);
    glDeleteObjectARB(fragment);
    // With an empty log the comparison below could pass without showing that the compile error
    // reaches the exception.
    ASSERT_FALSE(fragmentLog.empty()) << "the driver gave no compile log for a syntax error";

    try {
        GLShaderProgram program(kBadFragmentSource);
        FAIL() << "linking a shader with a syntax error succeeded";
    } catch (const GLException& e) {
        EXPECT_EQ(e.getCode(), 4);
        EXPECT_EQ(e.getTitle(), "Shader linking failed");
        EXPECT_EQ(e.getDetails(), expected);
    }
    // GL keeps an error flag until it is read, so an error left by the failed constructor would
    // surface in some later, unrelated check.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLShaderProgramTest, ManuallyLinkedProgramReportsItsLogAndCutsItToTheBuffer)
{
    // The default constructor leaves attaching and linking to the caller, so a failed link can be
    // inspected here without an exception.
    GLShaderProgram program;
    auto fragment = std::make_unique<GLFragmentShader>(kBadFragmentSource);
    // The handle is taken before the move, because the unique pointer is null afterwards while the
    // program still holds the shader.
    const GLhandleARB fragmentHandle = fragment->getHandle();
    EXPECT_TRUE(program.attachFragmentShader(std::move(fragment)));
    EXPECT_EQ(fragment, nullptr);
    glLinkProgramARB(program.getHandle());
    const std::string linkLog = infoLog(program.getHandle());
    // The log must be longer than the nine characters that fit below, or nothing would be cut.
    ASSERT_GT(linkLog.size(), 9u);

    std::array<char, 16> buffer;
    buffer.fill('#');
    // The size of 10 includes the terminator: nine characters go to indexes 0 to 8 and the null to
    // index 9. Index 10 must still hold its '#', which shows that the limit was kept.
    program.writeLog(buffer.data(), 10);
    EXPECT_EQ(std::string(buffer.data()), linkLog.substr(0, 9));
    EXPECT_EQ(buffer[10], '#');

    // The whole log: link log, heading, then the one fragment shader's part.
    const std::string& log = program.getLog();
    EXPECT_EQ(log, linkLog + "\nShader Logs\n:\n" + infoLog(fragmentHandle));
    EXPECT_NE(infoLog(fragmentHandle).find("error"), std::string::npos);
    // Both calls have to return the same string object, so a reference from an earlier call
    // remains usable.
    EXPECT_EQ(&program.getLog(), &log);
}

TEST_F(GLShaderProgramTest, AttachingANullShaderThrows)
{
    GLShaderProgram program;
    std::unique_ptr<GLVertexShader> none;
    try {
        // The null check has to come before any use of the shader, and the message names the
        // method that refused it.
        program.attachVertexShader(std::move(none));
        FAIL() << "a null shader was attached";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(e.getDetails(), "NULL pointer passed to ProcessingEngine::GLShaderProgram::attachVertexShader");
    }
}

TEST_F(GLShaderProgramTest, ShaderWithoutCurrentContextThrowsCode6)
{
    // Without a current context the constructor must throw. Both the path where it does not and
    // the handler make the context current again before they report anything, because an assertion
    // may leave the test and the following tests need the context.
    GLTestEnvironment::releaseCurrent();
    try {
        GLVertexShader shader(GLShaderProgram::kDefaultVertexShaderSource);
        GLTestEnvironment::makeCurrent();
        FAIL() << "a shader was made without a context";
    } catch (const GLException& e) {
        GLTestEnvironment::makeCurrent();
        EXPECT_EQ(e.getCode(), 6);
        EXPECT_EQ(e.getTitle(), "No valid OpenGL context");
        EXPECT_FALSE(e.hasDetails());
    }
}

// The use stack, checked after every step of a sequence.
enum class Step
{
    BeginA,
    BeginB,
    EndA,
    EndB,
    // An entry that stands for no program: while it is on top, drawing uses the fixed-function
    // pipeline.
    BeginNone,
    EndNone,
    // Destroys the program without ending its uses first, so the destructor has to take its
    // entries off the stack.
    DestroyA,
    DestroyB
};

// The program GL must report as bound after a step, with None standing for handle 0.
enum class Active
{
    None,
    A,
    B
};

// One step and the state required right after it: the bound program and the number of entries on
// the stack.
struct Expect
{
    Step step;
    Active active;
    std::size_t depth;
};

struct UseStackCase
{
    const char* name;
    std::vector<Expect> steps;
};

// Runs each sequence on two new programs. An end removes an entry of its own program even from
// under others, and whatever is then on top is bound. For "outer program ends first" the stack
// goes A, then A B, then B, then empty: ending A leaves B bound at depth 1. An end with no
// matching entry changes nothing.
TEST_F(GLShaderProgramTest, UseStackRestoresWhatWasActiveBefore)
{
    const char* const red = "void main(void){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    const char* const green = "void main(void){ gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    const std::vector<UseStackCase> cases = {
        {"nested programs end in order",
         {{Step::BeginA, Active::A, 1},
          {Step::BeginB, Active::B, 2},
          {Step::EndB, Active::A, 1},
          {Step::EndA, Active::None, 0}}},
        {"outer program ends first",
         {{Step::BeginA, Active::A, 1},
          {Step::BeginB, Active::B, 2},
          {Step::EndA, Active::B, 1},
          {Step::EndB, Active::None, 0}}},
        {"program ends under the fixed-function entry",
         {{Step::BeginA, Active::A, 1},
          {Step::BeginNone, Active::None, 2},
          {Step::EndA, Active::None, 1},
          {Step::EndNone, Active::None, 0}}},
        {"fixed-function entry ends under a program",
         {{Step::BeginNone, Active::None, 1},
          {Step::BeginA, Active::A, 2},
          {Step::EndNone, Active::A, 1},
          {Step::EndA, Active::None, 0}}},
        {"fixed-function entry inside a program",
         {{Step::BeginA, Active::A, 1},
          {Step::BeginNone, Active::None, 2},
          {Step::EndNone, Active::A, 1},
          {Step::EndA, Active::None, 0}}},
        {"ends without begins change nothing",
         {{Step::EndA, Active::None, 0},
          {Step::EndNone, Active::None, 0},
          {Step::BeginB, Active::B, 1},
          {Step::EndA, Active::B, 1},
          {Step::EndB, Active::None, 0}}},
        {"destroying the active program re-activates the one under it",
         {{Step::BeginA, Active::A, 1},
          {Step::BeginB, Active::B, 2},
          {Step::DestroyB, Active::A, 1},
          {Step::EndA, Active::None, 0}}},
        {"destroying a program used twice leaves no entry of it",
         {{Step::BeginA, Active::A, 1},
          {Step::BeginA, Active::A, 2},
          {Step::EndA, Active::A, 1},
          {Step::DestroyA, Active::None, 0}}},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto a = std::make_unique<GLShaderProgram>(red);
        auto b = std::make_unique<GLShaderProgram>(green);
        // The handles are copied now because a destroy step resets the pointer, after which
        // getHandle could not be called on it.
        const GLhandleARB handleA = a->getHandle();
        const GLhandleARB handleB = b->getHandle();
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Expect& expect = row.steps[i];
            switch (expect.step) {
            case Step::BeginA:
                a->beginUse();
                break;
            case Step::BeginB:
                b->beginUse();
                break;
            case Step::EndA:
                a->endUse();
                break;
            case Step::EndB:
                b->endUse();
                break;
            case Step::BeginNone:
                GLShaderProgram::beginUseNone();
                break;
            case Step::EndNone:
                GLShaderProgram::endUseNone();
                break;
            case Step::DestroyA:
                a.reset();
                break;
            case Step::DestroyB:
                b.reset();
                break;
            }
            const GLhandleARB expected = expect.active == Active::A   ? handleA
                                         : expect.active == Active::B ? handleB
                                                                      : 0;
            EXPECT_EQ(activeProgram(), expected);
            EXPECT_EQ(GLShaderProgram::getUseStackDepth(), expect.depth);
        }
        // Resetting a pointer that a destroy step has already emptied does nothing, so every row
        // can end the same way.
        a.reset();
        b.reset();
        // These are ASSERTs because the stack outlives the row: a leftover entry would make the
        // depths of all following rows wrong.
        ASSERT_EQ(GLShaderProgram::getUseStackDepth(), 0u);
        ASSERT_EQ(activeProgram(), 0u);
    }
}
} // namespace
