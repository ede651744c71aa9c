// The contexts of the program's canvases: whatever the rendering flags of the
// attributes a canvas hands over hold, the context is a direct RGBA one, the
// only kind an X server without indirect GLX (Xvfb, Xorg by default) gives.

#include "support/GUITestHarness.h"

#include "GUI/common/wx/GLContextMaker.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

// After gtest: Xlib defines a macro Bool that gtest names a function.
#include <GL/gl.h>
#include <GL/glx.h>

#include <memory>

namespace
{

TEST(GLContextMaker, ContextsAreDirectAndRGBAWhateverTheAttributesRenderingFlagsHold)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "GL", wxPoint(60, 60), wxSize(160, 120));
    wxGLAttributes canvasAttributes;
    canvasAttributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    auto* canvas = new wxGLCanvas(frame, canvasAttributes);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas, 1, wxEXPAND);
    frame->SetSizer(sizer);
    ASSERT_TRUE(GUITest::showAndWait(frame));

    // Only a call to PlatformDefaults() sets these two flags: a canvas that
    // leaves it out hands over whatever the memory held, which now and then
    // asked for an indirect context that the server refused with BadValue.
    const struct
    {
        bool direct;
        bool rgba;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& flags : cases) {
        SCOPED_TRACE(testing::Message() << "direct " << flags.direct << ", rgba " << flags.rgba);
        wxGLContextAttrs attributes;
        attributes.CompatibilityProfile().EndList();
        attributes.x11Direct = flags.direct;
        attributes.renderTypeRGBA = flags.rgba;
        const std::shared_ptr<wxGLContext> context = GUI::GLContextMaker::make(canvas, nullptr, attributes);
        ASSERT_TRUE(context->IsOK());
        ASSERT_TRUE(canvas->SetCurrent(*context));
        EXPECT_TRUE(glXIsDirect(static_cast<Display*>(wxGetX11Display()), glXGetCurrentContext()));

        const wxSize size = canvas->GetClientSize();
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {};
        glReadPixels(size.x / 2, size.y / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255);
        EXPECT_EQ(pixel[2], 0);
    }
    frame->Destroy();
    GUITest::pumpEvents();
}

} // namespace
