// The start as a person sees it: the launcher is started on a photograph, as
// a person starts it, and the screen is read every 2 ms from outside the
// program until the display's canvas has stopped changing, the image wizard
// included and a window manager when the display has one. Beside it the same
// photograph is made into a canvas-sized picture by vipsthumbnail, timed on
// the same clock (its start to its end), run for run.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render"
//       build/bench/LumaretStartBench "$(bash bench/photo.sh)" [--runs N] [--window-manager]
//
// --runs N           starts of each, taken in turns (default 5), after one
//                    start of each that is not counted (the files cached,
//                    and the graphics driver's compiled shaders: see below)
// --window-manager   starts openbox for the runs when the display has no
//                    window manager (a display that has one is used as it is)
// --thumbnail WxH    vipsthumbnail's size (default 924x908)
// --verbose          every change of the canvas: when, where, how many pixels
// --program PATH     the launcher to start (default: this build's); given
//                    more than once, the builds are started in turns, run
//                    for run, so that they are measured under the same load
// --first-start      every start as the very first one on the machine: the
//                    graphics driver's shader cache empty each time
//
// Each start has settings and cache folders of its own (XDG_CONFIG_HOME,
// XDG_CACHE_HOME), so that no start finds what an earlier one kept; but the
// graphics driver (Mesa) keeps its compiled shaders in one cache folder for
// all the bench's starts, as it keeps them in the user's cache folder from
// one start of the program to the next (MESA_SHADER_CACHE_DIR), unless
// --first-start.
//
// Each run prints, from the launcher's start: the first picture on the
// canvas (the first look of the canvas like its last one at a glance: the
// photograph's first look, not what the screen showed where the canvas's
// window grew), the sharp whole preview (the first frame of the canvas equal
// to its last one), the last change of the canvas (its size, its
// place on the screen or any of its pixels not covered by another window),
// and vipsthumbnail's time; then medians and ranges, with the machine's load.
// A start is watched until the wizard is up and nothing on the canvas has
// changed for --settle milliseconds (default 3000). With
// LUMARET_START_BENCH_FRAMES set to a folder, every distinct look of the
// canvas is kept there (run<N>-<program>-frame-<ms>.ppm, the screen's pixels
// under it).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef LUMARET_PROGRAM
#error "LUMARET_PROGRAM names the launcher people start"
#endif

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

/// Windows come and go between a look at the tree and a look at one of them
/// (a tooltip, a splash, a dialog closing); such a window is simply skipped.
int ignoreVanishedWindow(Display*, XErrorEvent*)
{
    return 0;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Rect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(const Rect& o) const { return !(*this == o); }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

/// A child process in a process group of its own, so that it ends with
/// everything it started.
class Child
{
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
          const std::string& log)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            bool replaced = false;
            for (const std::string& extra : extraEnvironment)
                replaced = replaced || std::strncmp(*e, extra.c_str(), extra.find('=') + 1) == 0;
            if (!replaced)
                environment.push_back(*e);
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~Child() { end(); }

    /// Waits for the end; its exit status, or -1.
    int wait()
    {
        if (pid <= 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /// Ends the child's process group (SIGTERM, then SIGKILL after 5 s).
    void end()
    {
        if (pid <= 0)
            return;
        ::kill(-pid, SIGTERM);
        const auto start = Clock::now();
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (msSince(start) > 5000) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // What the program started in its group goes with it.
        ::kill(-pid, SIGKILL);
        pid = -1;
    }

    pid_t pid = -1;
};

/// The display, read as a person sees it.
class ScreenReader
{
public:
    explicit ScreenReader(Display* display) : display(display), root(DefaultRootWindow(display))
    {
        width = DisplayWidth(display, DefaultScreen(display));
        height = DisplayHeight(display, DefaultScreen(display));
        pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        wmCheckAtom = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        useShm = XShmQueryExtension(display);
    }
    ~ScreenReader() { releaseShm(); }
    /// Before the display closes.
    void release() { releaseShm(); }

    bool hasWindowManager() const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(display, root, wmCheckAtom, 0, 1, False, XA_WINDOW, &type, &format,
                                              &count, &after, &data) == Success &&
                           count == 1;
        if (data)
            XFree(data);
        return found;
    }

    long windowPid(Window window) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            count == 1 && data)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    std::string name(Window window) const
    {
        char* text = nullptr;
        std::string result;
        if (XFetchName(display, window, &text) && text)
            result = text;
        if (text)
            XFree(text);
        return result;
    }

    /// The window's rectangle on the screen, when it is viewable.
    bool viewableRect(Window window, Rect* rect) const
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return false;
        int x = 0;
        int y = 0;
        Window child = None;
        if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
            return false;
        *rect = Rect{x, y, attributes.width, attributes.height};
        return true;
    }

    std::vector<Window> children(Window window) const
    {
        Window rootReturn = None;
        Window parent = None;
        Window* list = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;
        if (XQueryTree(display, window, &rootReturn, &parent, &list, &count) && list)
            result.assign(list, list + count);
        if (list)
            XFree(list);
        return result;
    }

    /// Top-level windows of process `pid` (clients, under a window manager
    /// inside its frames), each with the root's child that holds it.
    struct TopLevel
    {
        Window client;
        Window rootChild;
        std::string name;
    };
    std::vector<TopLevel> topLevelsOf(long pid) const
    {
        std::vector<TopLevel> found;
        for (Window top : children(root)) {
            std::vector<Window> candidates{top};
            for (Window inner : children(top))
                candidates.push_back(inner);
            for (Window candidate : candidates)
                if (windowPid(candidate) == pid) {
                    found.push_back({candidate, top, name(candidate)});
                    break;
                }
        }
        return found;
    }

    /// The largest viewable descendant of `window` clearly smaller than it:
    /// the display's OpenGL canvas, the one native child of the main frame
    /// that is not a sliver.
    Window largestInner(Window window) const
    {
        Rect outer;
        if (!viewableRect(window, &outer))
            return None;
        Window best = None;
        long bestArea = 0;
        std::vector<Window> queue = children(window);
        while (!queue.empty()) {
            const Window w = queue.back();
            queue.pop_back();
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, w, &attributes) || attributes.map_state != IsViewable ||
                attributes.c_class != InputOutput)
                continue;
            const long area = long(attributes.width) * attributes.height;
            if (attributes.width >= 100 && attributes.height >= 100 && area < long(outer.w) * outer.h * 95 / 100 &&
                area > bestArea) {
                best = w;
                bestArea = area;
            }
            for (Window c : children(w))
                queue.push_back(c);
        }
        return best;
    }

    /// The rectangles of viewable windows stacked above the root's child
    /// `below`.
    std::vector<Rect> above(Window below) const
    {
        std::vector<Rect> rects;
        bool passed = false;
        for (Window top : children(root)) {
            if (top == below) {
                passed = true;
                continue;
            }
            Rect rect;
            if (passed && viewableRect(top, &rect))
                rects.push_back(rect);
        }
        return rects;
    }

    /// The pixels of `rect` (clipped to the screen), 0x00RRGGBB each.
    bool grab(const Rect& rect, std::vector<std::uint32_t>* pixels)
    {
        if (rect.w <= 0 || rect.h <= 0 || rect.x < 0 || rect.y < 0 || rect.x + rect.w > width ||
            rect.y + rect.h > height)
            return false;
        XImage* image = nullptr;
        if (useShm) {
            prepareShm(rect.w, rect.h);
            if (shmImage && XShmGetImage(display, root, shmImage, rect.x, rect.y, AllPlanes))
                image = shmImage;
        }
        if (!image)
            image = XGetImage(display, root, rect.x, rect.y, rect.w, rect.h, AllPlanes, ZPixmap);
        if (!image)
            return false;
        pixels->resize(std::size_t(rect.w) * rect.h);
        for (int y = 0; y < rect.h; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(image->data + std::size_t(y) * image->bytes_per_line);
            for (int x = 0; x < rect.w; ++x)
                (*pixels)[std::size_t(y) * rect.w + x] = row[x] & 0xffffff;
        }
        if (image != shmImage)
            XDestroyImage(image);
        return true;
    }

    void warpPointer(int x, int y) const
    {
        XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
        XFlush(display);
    }

    Display* display;
    Window root;
    int width = 0;
    int height = 0;

private:
    void prepareShm(int w, int h)
    {
        if (shmImage && shmImage->width == w && shmImage->height == h)
            return;
        releaseShm();
        shmImage = XShmCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
                                   DefaultDepth(display, DefaultScreen(display)), ZPixmap, nullptr, &shmInfo, w, h);
        if (!shmImage || shmImage->bits_per_pixel != 32) {
            releaseShm();
            useShm = false;
            return;
        }
        shmInfo.shmid = shmget(IPC_PRIVATE, std::size_t(shmImage->bytes_per_line) * h, IPC_CREAT | 0600);
        shmInfo.shmaddr = shmImage->data = static_cast<char*>(shmat(shmInfo.shmid, nullptr, 0));
        shmInfo.readOnly = False;
        XShmAttach(display, &shmInfo);
        XSync(display, False);
        shmctl(shmInfo.shmid, IPC_RMID, nullptr);
    }
    void releaseShm()
    {
        if (!shmImage)
            return;
        XShmDetach(display, &shmInfo);
        shmImage->data = nullptr;
        XDestroyImage(shmImage);
        shmdt(shmInfo.shmaddr);
        shmImage = nullptr;
    }

    Atom pidAtom;
    Atom wmCheckAtom;
    bool useShm = false;
    XImage* shmImage = nullptr;
    XShmSegmentInfo shmInfo{};
};

/// One look at the canvas.
struct Frame
{
    double at = 0.0;
    Rect rect;
    std::vector<Rect> covered;
    std::vector<std::uint32_t> pixels;

    bool visible(int index) const
    {
        const int px = rect.x + index % rect.w;
        const int py = rect.y + index / rect.w;
        for (const Rect& r : covered)
            if (r.contains(px, py))
                return false;
        return true;
    }
};

/// Pixels visible in both that differ by more than `tolerance` in a channel.
std::size_t differing(const Frame& a, const Frame& b, int tolerance, std::size_t* compared)
{
    std::size_t count = 0;
    *compared = 0;
    if (a.rect != b.rect)
        return std::size_t(-1);
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (!a.visible(int(i)) || !b.visible(int(i)))
            continue;
        ++*compared;
        const std::uint32_t p = a.pixels[i];
        const std::uint32_t q = b.pixels[i];
        if (p == q)
            continue;
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

/// Where two looks of the same rectangle differ (visible in both): the
/// bounding box of the changed pixels and the largest channel difference.
std::string describeChange(const Frame& a, const Frame& b)
{
    if (a.rect != b.rect)
        return "moved or resized";
    int x0 = a.rect.w, y0 = a.rect.h, x1 = -1, y1 = -1, largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i] || !a.visible(int(i)) || !b.visible(int(i)))
            continue;
        const int x = int(i) % a.rect.w;
        const int y = int(i) / a.rect.w;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        for (int shift = 0; shift < 24; shift += 8)
            largest =
                std::max(largest, std::abs(int((a.pixels[i] >> shift) & 0xff) - int((b.pixels[i] >> shift) & 0xff)));
    }
    char text[128];
    std::snprintf(text, sizeof text, "in %d,%d-%d,%d, by up to %d", x0, y0, x1, y1, largest);
    return text;
}

/// Whether the canvas shows a picture: more than a few colours.
bool showsAPicture(const Frame& frame)
{
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < frame.pixels.size(); i += 97) {
        if (std::find(colours.begin(), colours.end(), frame.pixels[i]) == colours.end())
            colours.push_back(frame.pixels[i]);
        if (colours.size() > 32)
            return true;
    }
    return false;
}

/// How much of `frame` looks like `last` at a glance: the share of 16 x 16
/// blocks (those mostly visible in both) whose mean colours are within 32 of
/// each other in every channel. A first look decoded at a fraction of the
/// size scores high; a canvas still showing what was on the screen before
/// its window grew over it (toolbars, a status bar) or black does not.
double resemblance(const Frame& frame, const Frame& last)
{
    if (frame.rect != last.rect)
        return 0.0;
    constexpr int kBlock = 16;
    int blocks = 0;
    int alike = 0;
    for (int by = 0; by + kBlock <= frame.rect.h; by += kBlock)
        for (int bx = 0; bx + kBlock <= frame.rect.w; bx += kBlock) {
            long sums[2][3] = {};
            int visible = 0;
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx; x < bx + kBlock; ++x) {
                    const int i = y * frame.rect.w + x;
                    if (!frame.visible(i) || !last.visible(i))
                        continue;
                    ++visible;
                    for (int c = 0; c < 3; ++c) {
                        sums[0][c] += (frame.pixels[std::size_t(i)] >> (8 * c)) & 0xff;
                        sums[1][c] += (last.pixels[std::size_t(i)] >> (8 * c)) & 0xff;
                    }
                }
            if (visible * 2 < kBlock * kBlock)
                continue;
            ++blocks;
            bool close = true;
            for (int c = 0; c < 3; ++c)
                close = close && std::abs(sums[0][c] - sums[1][c]) <= 32L * visible;
            alike += close ? 1 : 0;
        }
    return blocks ? double(alike) / blocks : 0.0;
}

struct StartFigures
{
    bool ok = false;
    std::string why;
    double firstPicture = -1.0;
    double wholePreview = -1.0;
    double lastChange = -1.0;
    double wizard = -1.0;
    Rect canvas;
    int changes = 0;
    /// Each change: when, where, and how many visible pixels changed.
    std::string changeLog;
};

StartFigures watchOneStart(ScreenReader& screen, const std::string& launcher, const std::string& photo,
                           const std::string& scratch, const std::string& shaderCache, int settleMs)
{
    StartFigures figures;
    const std::string config = scratch + "/config";
    const std::string cache = scratch + "/cache";
    ::mkdir(config.c_str(), 0700);
    ::mkdir(cache.c_str(), 0700);
    const std::string shaders = shaderCache.empty() ? cache + "/mesa_shader_cache" : shaderCache;
    // Away from the canvas, where the see-through window follows it.
    screen.warpPointer(screen.width - 1, screen.height - 1);
    XSync(screen.display, False);

    const Clock::time_point start = Clock::now();
    Child program({launcher, photo},
                  {"XDG_CONFIG_HOME=" + config, "XDG_CACHE_HOME=" + cache, "MESA_SHADER_CACHE_DIR=" + shaders},
                  scratch + "/lumaret.log");
    if (program.pid <= 0) {
        figures.why = "the launcher did not start";
        return figures;
    }
    Window main = None;
    Window mainRootChild = None;
    Window canvas = None;
    std::vector<Frame> distinct;
    Frame previous;
    bool havePrevious = false;
    const double limitMs = 120000.0;
    auto nextTick = Clock::now();
    for (;;) {
        const double now = msSince(start);
        if (now > limitMs) {
            figures.why = "no settled canvas within 120 s";
            break;
        }
        int status = 0;
        if (::waitpid(program.pid, &status, WNOHANG) == program.pid) {
            program.pid = -1;
            figures.why = "the program ended by itself";
            break;
        }
        if (figures.wizard >= 0.0 && figures.lastChange >= 0.0 &&
            now - std::max(figures.lastChange, figures.wizard) > settleMs) {
            figures.ok = true;
            break;
        }
        const auto tops = screen.topLevelsOf(program.pid);
        if (!main || !canvas) {
            for (const auto& top : tops) {
                Rect rect;
                if (top.name == "Lumaret" && screen.viewableRect(top.client, &rect) && rect.w > 200) {
                    main = top.client;
                    mainRootChild = top.rootChild;
                    canvas = screen.largestInner(main);
                }
            }
        }
        if (canvas) {
            for (const auto& top : tops)
                if (top.client != main && figures.wizard < 0.0 && top.name.find("Wizard") != std::string::npos) {
                    Rect rect;
                    if (screen.viewableRect(top.client, &rect))
                        figures.wizard = now;
                }
            Frame frame;
            frame.at = now;
            if (!screen.viewableRect(canvas, &frame.rect)) {
                canvas = None;
                continue;
            }
            frame.covered = screen.above(mainRootChild);
            if (screen.grab(frame.rect, &frame.pixels)) {
                std::size_t compared = 0;
                const std::size_t different = havePrevious ? differing(frame, previous, 0, &compared) : 1;
                const bool changed = different != 0;
                if (changed) {
                    if (havePrevious) {
                        figures.lastChange = now;
                        ++figures.changes;
                    }
                    char entry[256];
                    std::snprintf(entry, sizeof entry, "    %7.0f ms: %d x %d at %d, %d, %zd pixels changed %s\n", now,
                                  frame.rect.w, frame.rect.h, frame.rect.x, frame.rect.y,
                                  different == std::size_t(-1) ? std::ptrdiff_t(-1) : std::ptrdiff_t(different),
                                  havePrevious ? describeChange(frame, previous).c_str()
                                               : "(first look at the canvas)");
                    figures.changeLog += entry;
                    distinct.push_back(frame);
                    if (distinct.size() > 40)
                        distinct.erase(distinct.begin() + 1);
                } else {
                    // What covers it now is what counts for the next look.
                    previous.covered = frame.covered;
                }
                if (changed)
                    previous = std::move(frame);
                havePrevious = true;
            }
        }
        nextTick += std::chrono::milliseconds(2);
        if (nextTick > Clock::now())
            std::this_thread::sleep_until(nextTick);
        else
            nextTick = Clock::now();
    }
    program.end();
    if (const char* dump = std::getenv("LUMARET_START_BENCH_FRAMES")) {
        const std::string run = scratch.substr(scratch.rfind('/') + 1);
        for (const Frame& frame : distinct) {
            const std::string name = std::string(dump) + "/" + run + "-frame-" + std::to_string(int(frame.at)) + ".ppm";
            std::ofstream out(name, std::ios::binary);
            out << "P6\n" << frame.rect.w << " " << frame.rect.h << "\n255\n";
            for (std::uint32_t p : frame.pixels) {
                const char rgb[3] = {char((p >> 16) & 0xff), char((p >> 8) & 0xff), char(p & 0xff)};
                out.write(rgb, 3);
            }
        }
    }
    if (!figures.ok)
        return figures;
    // The sharp whole preview: the first look of the canvas equal to its
    // last one (almost every pixel; the first look differs in most).
    const Frame& last = distinct.back();
    figures.canvas = last.rect;
    for (const Frame& frame : distinct) {
        std::size_t compared = 0;
        const std::size_t different = differing(frame, last, 24, &compared);
        if (different != std::size_t(-1) && compared > 0 && different * 1000 < compared * 5) {
            figures.wholePreview = frame.at;
            break;
        }
    }
    // The first picture: the first look of the canvas that shows a picture
    // and, at a glance, the one it ends with. A picture of few colours (a
    // test card) is first seen whole.
    for (const Frame& frame : distinct) {
        const double alike = resemblance(frame, last);
        char entry[96];
        std::snprintf(entry, sizeof entry, "    %7.0f ms: %.0f %% like the last look\n", frame.at, 100.0 * alike);
        figures.changeLog += entry;
        if (figures.firstPicture < 0.0 && alike >= 0.9 && showsAPicture(frame))
            figures.firstPicture = frame.at;
    }
    if (figures.firstPicture < 0.0 || figures.firstPicture > figures.wholePreview)
        figures.firstPicture = figures.wholePreview;
    return figures;
}

double timeThumbnail(const std::string& photo, const std::string& size, const std::string& scratch)
{
    const Clock::time_point start = Clock::now();
    Child vips({"vipsthumbnail", photo, "-s", size, "-o", scratch + "/thumbnail.jpg"}, {}, scratch + "/vips.log");
    const int status = vips.wait();
    return status == 0 ? msSince(start) : -1.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0)
        return -1.0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    file >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

std::string summary(const std::vector<double>& values)
{
    if (values.empty())
        return "-";
    char text[128];
    std::snprintf(text, sizeof text, "%.0f ms (%.0f-%.0f)", median(values),
                  *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
    return text;
}

std::string ratios(const std::vector<double>& values, const std::vector<double>& reference)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < values.size() && i < reference.size(); ++i)
        if (values[i] > 0 && reference[i] > 0)
            r.push_back(values[i] / reference[i]);
    if (r.empty())
        return "-";
    char text[128];
    std::snprintf(text, sizeof text, "%.2f x (%.2f-%.2f)", median(r), *std::min_element(r.begin(), r.end()),
                  *std::max_element(r.begin(), r.end()));
    return text;
}

/// Starts openbox on the display and waits until it manages it.
bool startWindowManager(ScreenReader& screen, Child** manager, const std::string& scratch)
{
    *manager = new Child({"openbox"}, {}, scratch + "/openbox.log");
    if ((*manager)->pid <= 0)
        return false;
    const auto start = Clock::now();
    while (msSince(start) < 30000) {
        if (screen.hasWindowManager())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: LumaretStartBench PHOTO [--runs N] [--window-manager] [--thumbnail WxH] "
                             "[--settle MS] [--verbose] [--first-start] [--program PATH]...\n");
        return 2;
    }
    const std::string photo = argv[1];
    int runs = 5;
    bool wantManager = false;
    std::string thumbnail = "924x908";
    int settleMs = 3000;
    bool verbose = false;
    bool firstStart = false;
    std::vector<std::string> launchers;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--verbose") {
            verbose = true;
            continue;
        }
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--window-manager")
            wantManager = true;
        else if (a == "--thumbnail" && i + 1 < argc)
            thumbnail = argv[++i];
        else if (a == "--program" && i + 1 < argc)
            launchers.push_back(argv[++i]);
        else if (a == "--first-start")
            firstStart = true;
        else if (a == "--settle" && i + 1 < argc)
            settleMs = std::max(100, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (launchers.empty())
        launchers.push_back(LUMARET_PROGRAM);
    if (::access(photo.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "cannot read %s\n", photo.c_str());
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (run under xvfb-run)\n");
        return 2;
    }
    XSetErrorHandler(ignoreVanishedWindow);
    char scratchTemplate[] = "/tmp/lumaret-start-bench-XXXXXX";
    const std::string scratch = ::mkdtemp(scratchTemplate);
    ScreenReader screen(display);
    Child* manager = nullptr;
    std::string managerText = screen.hasWindowManager() ? "the display's own" : "none";
    if (!screen.hasWindowManager() && wantManager) {
        if (!startWindowManager(screen, &manager, scratch)) {
            std::fprintf(stderr, "openbox did not start (is it installed?)\n");
            delete manager;
            return 1;
        }
        managerText = "openbox";
    }
    for (std::size_t p = 0; p < launchers.size(); ++p)
        std::printf("program %zu: %s\n", p + 1, launchers[p].c_str());
    // Shared by the starts of all the programs: the cache's keys are the
    // shaders themselves.
    const std::string shaderCache = scratch + "/mesa_shader_cache";
    std::printf("photograph %s; screen %d x %d; window manager: %s; shader cache: %s; load %s\n", photo.c_str(),
                screen.width, screen.height, managerText.c_str(),
                firstStart ? "empty at every start" : "kept from start to start", loadAverage().c_str());
    std::fflush(stdout);

    struct Series
    {
        std::vector<double> firstPicture;
        std::vector<double> wholePreview;
        std::vector<double> lastChange;
        std::vector<double> vips;
    };
    std::vector<Series> series(launchers.size());
    int failures = 0;
    // One start of each first, not counted: the files are then cached for
    // all alike.
    for (int run = 0; run <= runs; ++run) {
        for (std::size_t p = 0; p < launchers.size(); ++p) {
            const std::string runScratch = scratch + "/run" + std::to_string(run) + "-" + std::to_string(p);
            ::mkdir(runScratch.c_str(), 0700);
            const StartFigures start =
                watchOneStart(screen, launchers[p], photo, runScratch, firstStart ? "" : shaderCache, settleMs);
            const double thumb = timeThumbnail(photo, thumbnail, runScratch);
            const std::string label = launchers.size() > 1 ? " (program " + std::to_string(p + 1) + ")" : std::string();
            if (!start.ok || thumb < 0.0) {
                std::printf("run %d%s: failed: %s\n", run, label.c_str(),
                            start.ok ? "vipsthumbnail failed" : start.why.c_str());
                std::ifstream log(runScratch + (start.ok ? "/vips.log" : "/lumaret.log"));
                std::string line;
                for (int lines = 0; lines < 20 && std::getline(log, line); ++lines)
                    std::printf("   %s\n", line.c_str());
                ++failures;
                continue;
            }
            std::printf("%s %d%s: first picture %.0f ms, sharp whole preview %.0f ms, last change of the canvas "
                        "%.0f ms (%d changes; canvas %d x %d at %d, %d; wizard up at %.0f ms); vipsthumbnail -s %s "
                        "%.0f ms\n",
                        run == 0 ? "warm-up" : "run", run, label.c_str(), start.firstPicture, start.wholePreview,
                        start.lastChange, start.changes, start.canvas.w, start.canvas.h, start.canvas.x, start.canvas.y,
                        start.wizard, thumbnail.c_str(), thumb);
            if (verbose)
                std::printf("%s", start.changeLog.c_str());
            std::fflush(stdout);
            if (run == 0)
                continue;
            series[p].firstPicture.push_back(start.firstPicture);
            series[p].wholePreview.push_back(start.wholePreview);
            series[p].lastChange.push_back(start.lastChange);
            series[p].vips.push_back(thumb);
        }
    }
    for (std::size_t p = 0; p < launchers.size(); ++p) {
        const Series& s = series[p];
        if (launchers.size() > 1)
            std::printf("program %zu (%s):\n", p + 1, launchers[p].c_str());
        std::printf("medians of %zu runs (ranges), load now %s:\n", s.lastChange.size(), loadAverage().c_str());
        std::printf("  first picture         %s = %s vipsthumbnail\n", summary(s.firstPicture).c_str(),
                    ratios(s.firstPicture, s.vips).c_str());
        std::printf("  sharp whole preview   %s = %s vipsthumbnail\n", summary(s.wholePreview).c_str(),
                    ratios(s.wholePreview, s.vips).c_str());
        std::printf("  last canvas change    %s = %s vipsthumbnail\n", summary(s.lastChange).c_str(),
                    ratios(s.lastChange, s.vips).c_str());
        std::printf("  vipsthumbnail -s %s %s\n", thumbnail.c_str(), summary(s.vips).c_str());
    }
    if (manager) {
        manager->end();
        delete manager;
    }
    screen.release();
    XCloseDisplay(display);
    std::string remove = "rm -rf '" + scratch + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", scratch.c_str());
    return failures == 0 ? 0 : 1;
}
