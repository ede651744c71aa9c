/*
 * Checks how an emitter passes notifications to listeners registered with a bit mask. A
 * notification carries a flag and a callback; the emitter runs the callback on each registration
 * whose mask shares a bit with the flag, and the callback picks the listener method.
 * RecordingListener writes down what arrives, and sendAll supplies one notification of each sort.
 * The later tests cover the lifetime rules: repeated registration, destruction on either side, and
 * removal while a notification is being delivered.
 */
#include "GUI/display/IDPUpdateListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using GUI::IDPUpdateEmitter;
using GUI::IDPUpdateListener;
using GUI::ImageDisplayPanel;
using GUI::ImageDisplayPanelRenderer;

namespace
{
/// Records the names of the notifications it gets.
class RecordingListener : public IDPUpdateListener
{
public:
    void imageSizeChanged(ImageDisplayPanel*, int, int, double) override { got.push_back("imageSize"); }
    void cropRectChanged(ImageDisplayPanel*, double, double, double, double, bool) override
    {
        got.push_back("cropRect");
    }
    void rotationChanged(ImageDisplayPanel*, double, int) override { got.push_back("rotation"); }
    void windowResized(ImageDisplayPanel*, int, int, int, int) override { got.push_back("resized"); }
    void viewChanged(ImageDisplayPanel*, double, double, double, double, double) override { got.push_back("view"); }
    void rendererChanged(ImageDisplayPanel*, std::shared_ptr<ImageDisplayPanelRenderer>) override
    {
        got.push_back("renderer");
    }
    void overlaysEnabledChanged(ImageDisplayPanel*, bool) override { got.push_back("overlays"); }

    // One entry per call in order of arrival, so the tests can check the sequence and repeats as
    // well as the selection.
    std::vector<std::string> got;
};

// Sends every notification once, each with the flag the panel uses for it.
void sendAll(IDPUpdateEmitter& emitter)
{
    // The null panel and the made-up arguments do no harm because RecordingListener ignores them.
    // The order of these calls fixes the order of the names expected in the mask test.
    emitter.notify(GUI::IDPU_IMAGE_SIZE, [](IDPUpdateListener& l) { l.imageSizeChanged(nullptr, 1, 2, -1.0); });
    emitter.notify(GUI::IDPU_CROP_RECT_AND_RESIZE,
                   [](IDPUpdateListener& l) { l.cropRectChanged(nullptr, 0, 0, 1, 1, true); });
    emitter.notify(GUI::IDPU_ROTATION_AND_VIEW, [](IDPUpdateListener& l) { l.rotationChanged(nullptr, 1.0, 1); });
    emitter.notify(GUI::IDPU_CROP_RECT_AND_RESIZE, [](IDPUpdateListener& l) { l.windowResized(nullptr, 1, 2, 3, 4); });
    emitter.notify(GUI::IDPU_ROTATION_AND_VIEW, [](IDPUpdateListener& l) { l.viewChanged(nullptr, 0, 0, 1, 1, 1); });
    emitter.notify(GUI::IDPU_RENDERER, [](IDPUpdateListener& l) { l.rendererChanged(nullptr, nullptr); });
    emitter.notify(GUI::IDPU_OVERLAYS, [](IDPUpdateListener& l) { l.overlaysEnabledChanged(nullptr, false); });
}
} // namespace

TEST(IDPUpdateEmitter, MaskSelectsTheNotifications)
{
    using Names = std::vector<std::string>;
    struct Row
    {
        int mask;
        Names want;
    };
    // Crop and resize share bit 0x08, and rotation and view share 0x10, so neither pair can be
    // selected apart. Bits 0x02, 0x04 and 0x20 select nothing here, which is why 0x3B (0x20 + 0x10
    // + 0x08 + 0x02 + 0x01) gives the same list as 0x19.
    const Row rows[] = {
        {0x01, {"imageSize"}},
        {0x02, {}},
        {0x04, {}},
        {0x08, {"cropRect", "resized"}},
        {0x10, {"rotation", "view"}},
        {0x20, {}},
        {0x40, {"renderer"}},
        {0x80, {"overlays"}},
        {0x3B, {"imageSize", "cropRect", "rotation", "resized", "view"}},
        {0x19, {"imageSize", "cropRect", "rotation", "resized", "view"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        // A new emitter and listener for each row keep earlier registrations and names out of the
        // result.
        IDPUpdateEmitter emitter;
        RecordingListener listener;
        emitter.addUpdateListener(&listener, row.mask);
        sendAll(emitter);
        EXPECT_EQ(listener.got, row.want);
    }
}

TEST(IDPUpdateEmitter, TwiceRegisteredIsToldTwiceAndRemovedOneAtATime)
{
    IDPUpdateEmitter emitter;
    RecordingListener listener;
    emitter.addUpdateListener(&listener, 0x01);
    emitter.addUpdateListener(&listener, 0x40);
    // 0x41 has a bit in common with both masks, so the callback runs once for each registration
    // although the listener is the same object.
    emitter.notify(0x41, [](IDPUpdateListener& l) { l.imageSizeChanged(nullptr, 1, 1, -1); });
    EXPECT_EQ(listener.got.size(), 2u);
    EXPECT_TRUE(emitter.removeUpdateListener(&listener));
    // The newest registration (0x40) went; 0x01 still selects.
    listener.got.clear();
    sendAll(emitter);
    EXPECT_EQ(listener.got, (std::vector<std::string>{"imageSize"}));
    EXPECT_TRUE(emitter.removeUpdateListener(&listener));
    // Both registrations are gone by now, and removing an unknown listener reports false.
    EXPECT_FALSE(emitter.removeUpdateListener(&listener));
}

TEST(IDPUpdateEmitter, ListenerAndEmitterDetachWhenEitherDies)
{
    IDPUpdateEmitter emitter;
    {
        RecordingListener shortLived;
        emitter.addUpdateListener(&shortLived, 0xFF);
        EXPECT_EQ(emitter.getRegistrationCount(), 1u);
    }
    // The listener's destructor has withdrawn its registration without a call to
    // removeUpdateListener.
    EXPECT_EQ(emitter.getRegistrationCount(), 0u);
    sendAll(emitter); // must not reach the dead listener

    // The reverse order: this listener is declared outside the block so that it outlives the
    // emitter it is registered with.
    RecordingListener listener;
    {
        IDPUpdateEmitter shortEmitter;
        shortEmitter.addUpdateListener(&listener, 0xFF);
    }
    // The listener's destructor must not reach the dead emitter (ASan).
}

TEST(IDPUpdateEmitter, ListenerRemovedDuringANotificationIsSkipped)
{
    IDPUpdateEmitter emitter;
    RecordingListener second;
    struct Remover : RecordingListener
    {
        IDPUpdateEmitter* emitter = nullptr;
        IDPUpdateListener* victim = nullptr;
        void viewChanged(ImageDisplayPanel*, double, double, double, double, double) override
        {
            got.push_back("view");
            // This runs inside notify, so the registrations change while the emitter is still
            // going through them.
            emitter->removeUpdateListener(victim);
        }
    } first;
    first.emitter = &emitter;
    first.victim = &second;
    // The remover has to be registered first, since listeners are told in order of registration;
    // the victim's turn must still be ahead when it is removed.
    emitter.addUpdateListener(&first, 0x10);
    emitter.addUpdateListener(&second, 0x10);
    emitter.notify(0x10, [](IDPUpdateListener& l) { l.viewChanged(nullptr, 0, 0, 1, 1, 1); });
    EXPECT_EQ(first.got.size(), 1u);
    // The victim is still alive, so a call that reached it would show up here as a recorded name.
    EXPECT_TRUE(second.got.empty());
}
