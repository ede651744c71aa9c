#pragma once

#include "GUI/project/ImageOpenReader.h"
#include "foundation/JPEGFirstLook.h"

#include <chrono>
#include <string>

namespace GUI
{

/// What an `ImageOpen` hands its results to: the project in the program, a
/// recorder in tests. Called on the GUI thread from `ImageOpen`'s
/// operations, in the order below; any of them may throw (OpenGL), which
/// fails the open.
class ImageOpenTarget
{
public:
    virtual ~ImageOpenTarget() = default;

    /// Before each step's work: the OpenGL context is made current.
    virtual void beginOpenStep() = 0;
    /// A reduced picture of the file, and the full picture's size, to show
    /// until the open ends.
    virtual void showFirstLook(const ProcessingEngine::JPEGFirstLook::Picture& picture) = 0;
    /// The first look shown is gone: the open failed or was cancelled, and
    /// no image follows.
    virtual void withdrawFirstLook() = 0;
    /// The picture's size is known and the reading threads are busy: work
    /// that the end of the open would otherwise wait for (the output's
    /// tiles).
    virtual void whileDecoding(unsigned width, unsigned height) = 0;
    /// The picture is read: it becomes the open image's source.
    virtual void installSource(ImageOpenSource source) = 0;
    /// One slice, of about `budget`, of the work between the installed
    /// source and the open image; true once none is left.
    virtual bool prepareStep(std::chrono::steady_clock::duration budget) = 0;
    /// The picture becomes the image under these names (`fileName` as the
    /// open dialog chose it, empty without the dialog): its buffers are
    /// attached and its first preview is drawn.
    virtual void completeOpen(const std::string& path, const std::string& fileName) = 0;
    /// One slice, of about `budget`, of the work after the picture is shown
    /// (its whole preview, made in pieces); true once none is left, when the
    /// open ends with the image open.
    virtual bool finishStep(std::chrono::steady_clock::duration budget) = 0;
    /// The open ends without an image after `whileDecoding` or
    /// `installSource`: what they and the steps after them left goes, and
    /// the windows hear that the picture is gone.
    virtual void discardSource() = 0;
};

} // namespace GUI
