#pragma once

#include <memory>
#include <vector>

namespace GUI
{

class ImageDisplayPanel;
class ImageDisplayPanelRenderer;
class IDPUpdateEmitter;

/// Flags with which an `IDPUpdateListener` registers: each selects the
/// notifications named. 0x02, 0x04 and 0x20 select nothing, and no flag
/// selects `imageScaleChanged`, which the panel never sends.
enum IDPUpdateFlag
{
    IDPU_IMAGE_SIZE = 0x01,
    /// Both `cropRectChanged` and `windowResized`.
    IDPU_CROP_RECT_AND_RESIZE = 0x08,
    /// Both `rotationChanged` and `viewChanged`.
    IDPU_ROTATION_AND_VIEW = 0x10,
    IDPU_RENDERER = 0x40,
    IDPU_OVERLAYS = 0x80
};

/// An observer of the image display panel. Every notification passes the
/// panel first, has an empty default and is selected by the flag named in
/// `IDPUpdateFlag`. A listener keeps one entry per registration and, when it
/// is destroyed, unregisters itself from every panel that still knows it; a
/// panel destroyed first forgets its listeners. GUI thread only.
class IDPUpdateListener
{
public:
    IDPUpdateListener() = default;
    virtual ~IDPUpdateListener();

    IDPUpdateListener(const IDPUpdateListener&) = delete;
    IDPUpdateListener& operator=(const IDPUpdateListener&) = delete;

    /// A scale of -1.0 means "not given".
    virtual void imageSizeChanged(ImageDisplayPanel* /*panel*/, int /*width*/, int /*height*/, double /*scale*/) {}
    /// Rotated-image pixels; width and height -1 when the rectangle was cleared.
    virtual void cropRectChanged(ImageDisplayPanel* /*panel*/, double /*x*/, double /*y*/, double /*width*/,
                                 double /*height*/, bool /*final*/)
    {}
    /// Radians; `final` is the caller's flag, handed on unchanged.
    virtual void rotationChanged(ImageDisplayPanel* /*panel*/, double /*angle*/, int /*final*/) {}
    /// The client size and the panel's outer size (the difference is the room
    /// the scrollbars take).
    virtual void windowResized(ImageDisplayPanel* /*panel*/, int /*clientWidth*/, int /*clientHeight*/, int /*width*/,
                               int /*height*/)
    {}
    virtual void viewChanged(ImageDisplayPanel* /*panel*/, double /*scrollX*/, double /*scrollY*/,
                             double /*imageScale*/, double /*zoom*/, double /*scale*/)
    {}
    virtual void imageScaleChanged(ImageDisplayPanel* /*panel*/, double /*imageScale*/) {}
    virtual void rendererChanged(ImageDisplayPanel* /*panel*/, std::shared_ptr<ImageDisplayPanelRenderer> /*renderer*/)
    {}
    virtual void overlaysEnabledChanged(ImageDisplayPanel* /*panel*/, bool /*enabled*/) {}

private:
    friend class IDPUpdateEmitter;
    std::vector<IDPUpdateEmitter*> emitters;
};

/// The registrations of a display panel's update listeners, each a plain,
/// non-owned listener pointer with its flag mask, in registration order. A
/// listener registered twice is notified twice. Listeners and emitter unlink
/// themselves from each other when either is destroyed.
class IDPUpdateEmitter
{
public:
    IDPUpdateEmitter() = default;
    ~IDPUpdateEmitter();

    IDPUpdateEmitter(const IDPUpdateEmitter&) = delete;
    IDPUpdateEmitter& operator=(const IDPUpdateEmitter&) = delete;

    /// Appends a registration. A null listener is ignored.
    void addUpdateListener(IDPUpdateListener* listener, int flags);
    /// Removes the most recent registration of the listener; false when there
    /// is none.
    bool removeUpdateListener(IDPUpdateListener* listener);
    std::size_t getRegistrationCount() const { return registrations.size(); }

    /// Calls `notify` (with an `IDPUpdateListener&`) for every registration
    /// present when the call begins whose mask has any bit of `flag`, in
    /// registration order. Registrations added during the walk are first
    /// told next time; those removed (or whose listener died) are skipped.
    template <class F>
    void notify(int flag, F&& notify)
    {
        const std::vector<Registration> snapshot = registrations;
        for (const Registration& entry : snapshot) {
            if ((entry.flags & flag) == 0 || !isRegistered(entry.serial))
                continue;
            notify(*entry.listener);
        }
    }

private:
    struct Registration
    {
        IDPUpdateListener* listener;
        int flags;
        unsigned long serial;
    };

    bool isRegistered(unsigned long serial) const;

    friend class IDPUpdateListener;
    std::vector<Registration> registrations;
    unsigned long nextSerial = 0;
};

} // namespace GUI
