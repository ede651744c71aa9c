#pragma once

#include <GL/glew.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ProcessingEngine
{

/// Textures made ahead on a thread of their own, through a second OpenGL
/// context that shares its objects with the program's one context, so that
/// the memory a new texture takes is not the GUI thread's work: Mesa's
/// software renderer allocates and clears a texture's memory inside the call
/// that makes it, and on a virtual machine the kernel's supplying of that
/// memory page by page costs more than anything else an open does on that
/// thread.
///
/// The supply keeps a few made textures of every layout asked for of late
/// (`take` of a layout it has none of is such an ask) and makes more as they
/// are taken; a layout not asked for a while has its textures deleted. Only
/// the thread the supply was started on calls its members and uses what it
/// hands out; the making thread touches nothing else. One supply runs
/// program-wide at most (`start`, `stop`, `running`); without one, or where
/// the driver would not give it its context, every texture is made where it
/// is needed, as before.
class TextureSupply
{
public:
    /// What a texture is made as: its storage, undefined contents.
    struct Layout
    {
        GLenum target = 0;
        GLint internalFormat = 0;
        GLenum transferFormat = 0;
        unsigned width = 0;
        unsigned height = 0;

        bool operator==(const Layout& other) const
        {
            return target == other.target && internalFormat == other.internalFormat &&
                   transferFormat == other.transferFormat && width == other.width && height == other.height;
        }
    };

    /// Starts the program-wide supply, sharing the objects of the GLX
    /// context current on this thread, when that context is Mesa's software
    /// renderer (elsewhere a texture's memory costs its maker little) and a
    /// second context can be made; true when it runs. `madeAwaited` is called
    /// on the making thread each time it has made a texture that a `take`
    /// found missing, so that whoever stepped back for it can come again (it
    /// must be safe to call from any thread). A supply already running is
    /// kept.
    static bool start(std::function<void()> madeAwaited);

    /// Stops the program-wide supply, if any: its thread deletes the
    /// textures not taken, lets go of its context and ends (a texture under
    /// way is finished first); then the context is destroyed. Call on the
    /// thread that started it, with the program's context still alive.
    static void stop();

    /// The running supply; null when none runs.
    static TextureSupply* running();

    /// Whether a texture of `layout` can be had now: true when one is made
    /// and waiting, or when the supply will not make that layout (its making
    /// failed: the caller makes it, and hears the driver's own error). False
    /// otherwise, and the layout is then asked for: `madeAwaited` is called
    /// once one is made.
    bool isReady(const Layout& layout);

    /// A texture of `layout` made ahead, now the caller's to use and delete;
    /// 0 when none is made yet (the layout is then asked for, as by
    /// `isReady`). The texture is unbound, at its default parameters.
    GLuint take(const Layout& layout);

    /// Whether a `take` or `isReady` found its layout missing and no texture
    /// of it has been made since: whoever waits for it is called back.
    bool isAwaited();

    ~TextureSupply();
    TextureSupply(const TextureSupply&) = delete;
    TextureSupply& operator=(const TextureSupply&) = delete;

    /// How many bytes of made textures of one layout are kept ahead (at
    /// least two textures), and how long a layout nobody asks for keeps
    /// them.
    static constexpr std::size_t kBytesAhead = std::size_t{48} << 20;
    static constexpr std::chrono::milliseconds kKeep{1500};

private:
    struct Stock;
    class Context;

    TextureSupply(std::unique_ptr<Context> context, std::function<void()> madeAwaited);

    /// The making thread.
    void make();
    /// The stock of `layout`, made when missing; under the lock.
    Stock& stockOf(const Layout& layout);
    /// The next layout to make one of, or null; under the lock.
    Stock* nextToMake(std::chrono::steady_clock::time_point now);

    std::unique_ptr<Context> context;
    const std::function<void()> madeAwaited;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Stock>> stocks;
    bool stopping = false;
    bool awaited = false;
    std::thread thread;
};

} // namespace ProcessingEngine
