#pragma once

#include "foundation/LockKey.h"

#include <GL/glew.h>

namespace ProcessingEngine
{
class ImageGPU;

/// Read access to an `ImageGPU` for the handle's life: the constructor takes
/// the image's lock shared (through `Image::lock`, so an image in a sync
/// group is brought up to date first) and the destructor releases it. The
/// image is not owned and must outlive the handle.
///
/// The handle can bind the texture to a texture unit for a shader or a
/// multi-texture draw; the destructor unbinds it there and gives back the
/// active unit it finds, so handles bound to different units may go in any
/// order. Constructor and destructor run on the thread with the current
/// OpenGL context; a failing lock throws out of the constructor and leaves
/// nothing locked.
class ImageGPUUseHandle : public LockKey
{
public:
    explicit ImageGPUUseHandle(ImageGPU& image);
    ~ImageGPUUseHandle() override;

    /// Makes `unit` (GL_TEXTURE0 + n) the active texture unit and binds the
    /// texture there; the unit stays active. Enabling the target is the
    /// caller's business. Called once, on a fresh handle.
    void bindTexture(GLenum unit);

    ImageGPU& getImage() const { return image; }
    bool isBound() const { return bound; }

protected:
    ImageGPUUseHandle(ImageGPU& image, LockType type);

private:
    ImageGPU& image;
    bool bound = false;
    GLenum textureUnit = GL_TEXTURE0;
};
} // namespace ProcessingEngine
