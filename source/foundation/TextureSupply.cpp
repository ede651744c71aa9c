#include "foundation/TextureSupply.h"

#include <GL/glx.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>

namespace ProcessingEngine
{
namespace
{
using Clock = std::chrono::steady_clock;

std::unique_ptr<TextureSupply> gSupply;

/// glibc's largest mmap threshold (a float tile of 1024 x 1024 and its
/// borders is 17 MB), and what its heaps keep free.
constexpr int kHeapBlockBytes = 32 << 20;
constexpr int kKeptFreeBytes = 256 << 20;

/// Bytes a texel of the internal format takes at most (Mesa keeps colour
/// without alpha in four components).
std::size_t texelBytes(GLint internalFormat)
{
    switch (internalFormat) {
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE16:
        return 2;
    case GL_LUMINANCE32F_ARB:
        return 4;
    case GL_RGB16:
    case GL_RGBA16:
        return 8;
    case GL_RGB32F_ARB:
    case GL_RGBA32F_ARB:
        return 16;
    default:
        return 4;
    }
}

bool isSoftwareRenderer()
{
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}
} // namespace

/// The making thread's context: made on the starting thread beside the
/// current one, sharing its objects; destroyed there too.
class TextureSupply::Context
{
public:
    /// A context sharing with the current one; null when there is none or
    /// it cannot be made.
    static std::unique_ptr<Context> make()
    {
        Display* display = glXGetCurrentDisplay();
        GLXContext shared = glXGetCurrentContext();
        if (!display || !shared)
            return nullptr;
        int configId = 0;
        if (glXQueryContext(display, shared, GLX_FBCONFIG_ID, &configId) != Success)
            return nullptr;
        int screen = 0;
        glXQueryContext(display, shared, GLX_SCREEN, &screen);
        int count = 0;
        GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
        GLXContext made = nullptr;
        for (int i = 0; configs && i < count && !made; ++i) {
            int id = 0;
            if (glXGetFBConfigAttrib(display, configs[i], GLX_FBCONFIG_ID, &id) == Success && id == configId)
                made = glXCreateNewContext(display, configs[i], GLX_RGBA_TYPE, shared, True);
        }
        if (configs)
            XFree(configs);
        if (!made)
            return nullptr;
        if (!glXIsDirect(display, made)) {
            glXDestroyContext(display, made);
            return nullptr;
        }
        return std::unique_ptr<Context>(new Context(display, made));
    }

    ~Context() { glXDestroyContext(display, context); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// Makes the context current on the calling thread without a drawable:
    /// nothing is drawn through it, and Mesa's direct contexts then make no
    /// request of the X server (the display connection stays the starting
    /// thread's alone).
    bool makeCurrent() { return glXMakeContextCurrent(display, None, None, context); }
    void release() { glXMakeContextCurrent(display, None, None, nullptr); }

private:
    Context(Display* display, GLXContext context) : display(display), context(context) {}

    Display* display;
    GLXContext context;
};

struct TextureSupply::Stock
{
    Layout layout;
    std::vector<GLuint> made;
    /// How many are kept made ahead once the layout is asked for again.
    std::size_t ahead = 2;
    /// Asked for more than once while kept: a layout that recurs (the tiles
    /// of a picture) rather than a one-off.
    bool recurs = false;
    Clock::time_point askedAt;
    /// A `take` found none since the last one was made.
    bool awaited = false;
    /// The driver would not make this layout: its users make it themselves.
    bool refused = false;
};

bool TextureSupply::start(std::function<void()> madeAwaited)
{
    if (gSupply)
        return true;
    if (!isSoftwareRenderer())
        return false;
    std::unique_ptr<Context> context = Context::make();
    if (!context)
        return false;
    // Mesa's software renderer takes a texture's memory, and that of every
    // upload's and draw's scratch buffers, from malloc. Past glibc's mmap
    // threshold each such block is fresh memory that the kernel clears page
    // by page as it is first touched, and goes back to the kernel when freed,
    // so the next one is fresh again: on a virtual machine that is most of
    // the GUI thread's time in an upload or a draw. Blocks up to the largest
    // tile texture come from the heap instead, where freed ones are used
    // again, and a heap keeps this much free before it is trimmed.
    mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    gSupply.reset(new TextureSupply(std::move(context), std::move(madeAwaited)));
    return true;
}

void TextureSupply::stop()
{
    gSupply.reset();
}

TextureSupply* TextureSupply::running()
{
    return gSupply.get();
}

TextureSupply::TextureSupply(std::unique_ptr<Context> givenContext, std::function<void()> givenMadeAwaited)
    : context(std::move(givenContext)), madeAwaited(std::move(givenMadeAwaited))
{
    thread = std::thread([this] { make(); });
}

TextureSupply::~TextureSupply()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
    // The thread has let go of the context: it can go.
    context.reset();
}

TextureSupply::Stock& TextureSupply::stockOf(const Layout& layout)
{
    for (const auto& stock : stocks)
        if (stock->layout == layout) {
            stock->recurs = true;
            return *stock;
        }
    auto stock = std::make_unique<Stock>();
    stock->layout = layout;
    const std::size_t bytes =
        std::max<std::size_t>(1, std::size_t{layout.width} * layout.height * texelBytes(layout.internalFormat));
    stock->ahead = std::max<std::size_t>(2, kBytesAhead / bytes);
    stocks.push_back(std::move(stock));
    return *stocks.back();
}

bool TextureSupply::isReady(const Layout& layout)
{
    bool ask = false;
    bool ready = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Stock& stock = stockOf(layout);
        stock.askedAt = Clock::now();
        ready = stock.refused || !stock.made.empty();
        if (!ready) {
            ask = !stock.awaited;
            stock.awaited = true;
            awaited = true;
        }
    }
    if (ask)
        changed.notify_all();
    return ready;
}

GLuint TextureSupply::take(const Layout& layout)
{
    GLuint texture = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Stock& stock = stockOf(layout);
        stock.askedAt = Clock::now();
        if (!stock.made.empty()) {
            texture = stock.made.front();
            stock.made.erase(stock.made.begin());
        } else if (!stock.refused) {
            stock.awaited = true;
            awaited = true;
        }
    }
    // Taken or missing: either way the stock wants topping up.
    changed.notify_all();
    return texture;
}

bool TextureSupply::isAwaited()
{
    std::lock_guard<std::mutex> lock(mutex);
    return awaited;
}

TextureSupply::Stock* TextureSupply::nextToMake(Clock::time_point now)
{
    Stock* next = nullptr;
    for (const auto& stock : stocks) {
        const std::size_t wanted = stock->recurs ? stock->ahead : 1;
        if (stock->refused || stock->made.size() >= wanted || (!stock->awaited && now - stock->askedAt >= kKeep))
            continue;
        // Someone waiting comes first, then the emptiest stock.
        if (!next || (stock->awaited && !next->awaited) ||
            (stock->awaited == next->awaited && stock->made.size() < next->made.size()))
            next = stock.get();
    }
    return next;
}

void TextureSupply::make()
{
    const bool current = context->makeCurrent();
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        // Layouts nobody asked for of late give their textures back.
        std::vector<GLuint> unwanted;
        Clock::time_point nextExpiry = Clock::time_point::max();
        for (auto it = stocks.begin(); it != stocks.end();) {
            Stock& stock = **it;
            if (now - stock.askedAt >= kKeep && !stock.awaited) {
                unwanted.insert(unwanted.end(), stock.made.begin(), stock.made.end());
                it = stocks.erase(it);
                continue;
            }
            nextExpiry = std::min(nextExpiry, stock.askedAt + kKeep);
            ++it;
        }
        if (!unwanted.empty()) {
            lock.unlock();
            glDeleteTextures(static_cast<GLsizei>(unwanted.size()), unwanted.data());
            glFinish();
            lock.lock();
            continue;
        }
        Stock* stock = current ? nextToMake(now) : nullptr;
        if (!current) {
            // Without its context the supply makes nothing: everyone makes
            // their own.
            for (const auto& each : stocks)
                each->refused = true;
            if (awaited) {
                awaited = false;
                for (const auto& each : stocks)
                    each->awaited = false;
                lock.unlock();
                if (madeAwaited)
                    madeAwaited();
                lock.lock();
                continue;
            }
        }
        if (!stock) {
            if (nextExpiry == Clock::time_point::max())
                changed.wait(lock);
            else
                changed.wait_until(lock, nextExpiry);
            continue;
        }
        const Layout layout = stock->layout;
        lock.unlock();
        // Made unlocked: the taking thread never waits for it.
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(layout.target, texture);
        glTexImage2D(layout.target, 0, layout.internalFormat, static_cast<GLsizei>(layout.width),
                     static_cast<GLsizei>(layout.height), 0, layout.transferFormat, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(layout.target, 0);
        const bool made = glGetError() == GL_NO_ERROR;
        if (!made)
            glDeleteTextures(1, &texture);
        // The texture is whole before another context uses it.
        glFinish();
        lock.lock();
        // Stocks go only through this thread: the one made for is there.
        Stock& into = *stock;
        if (made)
            into.made.push_back(texture);
        else
            into.refused = true;
        const bool wasAwaited = into.awaited;
        into.awaited = false;
        awaited = std::any_of(stocks.begin(), stocks.end(), [](const auto& each) { return each->awaited; });
        if (wasAwaited && madeAwaited) {
            lock.unlock();
            madeAwaited();
            lock.lock();
        }
    }
    std::vector<GLuint> left;
    for (const auto& stock : stocks)
        left.insert(left.end(), stock->made.begin(), stock->made.end());
    stocks.clear();
    lock.unlock();
    if (current) {
        if (!left.empty())
            glDeleteTextures(static_cast<GLsizei>(left.size()), left.data());
        glFinish();
        context->release();
    }
}

} // namespace ProcessingEngine
