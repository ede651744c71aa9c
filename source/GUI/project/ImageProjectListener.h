#pragma once

#include <memory>

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

class ImageProject;

/// Observer of the image project. Every operation has an empty default and
/// receives the project first. Crop regions are in rotated-image pixels, with
/// width and height -1 when no region is set; angles are radians.
///
/// Listeners register with `ImageProject::addListener` and must remove
/// themselves before they die (the project does not own them).
class ImageProjectListener
{
public:
    virtual ~ImageProjectListener() = default;

    /// While an image file is being opened, before its full picture is
    /// decoded: a reduced picture of it to show meanwhile, and the full
    /// picture's size. Only when the project was asked for one
    /// (`ImageProject::setFirstLookSize`) and the file allows it. The
    /// project does not keep the picture; `imageOpened` or `imageClosed`
    /// follows.
    virtual void imageFirstLook(ImageProject* /*project*/, std::shared_ptr<ProcessingEngine::Image> /*picture*/,
                                unsigned /*fullWidth*/, unsigned /*fullHeight*/)
    {}
    virtual void imageOpened(ImageProject* /*project*/) {}
    /// The source and output buffers are attached to the preview controller.
    virtual void imageBuffersReady(ImageProject* /*project*/) {}
    virtual void imageClosed(ImageProject* /*project*/) {}
    virtual void cropRegionChanged(ImageProject* /*project*/, double /*x*/, double /*y*/, double /*width*/,
                                   double /*height*/, bool /*final*/)
    {}
    virtual void scaleChanged(ImageProject* /*project*/, double /*scale*/, int /*preset*/, bool /*preventEnlargement*/,
                              bool /*final*/)
    {}
    virtual void outputSizeChanged(ImageProject* /*project*/, unsigned /*width*/, unsigned /*height*/, bool /*locked*/,
                                   bool /*flag*/)
    {}
    virtual void aspectRatioChanged(ImageProject* /*project*/, double /*numerator*/, double /*denominator*/,
                                    bool /*locked*/, bool /*flag*/)
    {}
    virtual void rotationChanged(ImageProject* /*project*/, double /*angle*/, double /*x*/, double /*y*/,
                                 double /*width*/, double /*height*/, bool /*changed*/, bool /*final*/)
    {}
};

} // namespace GUI
