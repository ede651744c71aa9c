// The image project's whole road without a window, stage by stage: open a
// photograph (decode and upload), the first preview (the colour filter over
// the whole picture and a fit-zoom draw), one adjustment, and the save at
// scale 1 (render, read-back, encode, write), next to the codecs alone
// (decode of the file, encode of a picture already in memory). The stages
// mode ends with the save's time over the fastest plain encode's.
//
// A plain timed program (each stage once per run; the figures are medians),
// run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1 as the GL tests:
//   ImageProjectRoadBench stages PICTURE [RUNS]   every stage, median of RUNS (5)
//   ImageProjectRoadBench road PICTURE OUTPUT [whole|preview]
//                                                 one read -> adjustment -> JPEG
//                                                 as a command-line run without
//                                                 a window, for whole-process
//                                                 timing: in bands of rows
//                                                 where the band road takes the
//                                                 file, else (and with "whole")
//                                                 through the project's open ->
//                                                 adjustment -> save; with
//                                                 "preview" the first preview as
//                                                 a window would show it comes
//                                                 between
//   ImageProjectRoadBench open PICTURE            open and first preview only
//                                                 (prints the seconds of each)
//   ImageProjectRoadBench decode PICTURE          the general loader alone
//   ImageProjectRoadBench codec PICTURE           the codec alone (libjpeg-turbo
//                                                 in process; prints its seconds)
//   ImageProjectRoadBench figures RUNS PICTURE... for each picture, medians of
//                                                 RUNS fresh processes: codec
//                                                 alone, open and first preview
//                                                 (and their ratio), the open's
//                                                 and the road's resident peaks
//                                                 against 16 and 10 bytes a pixel
//                                                 plus 64 MB (LUMARET_BENCH_BEFORE:
//                                                 another build's figures too)
//   ImageProjectRoadBench make PICTURE MEGAPIXELS OUTPUT [baseline|progressive]
//                                                 a resampled JPEG (quality 100)
//                                                 of about that many megapixels
//                                                 (0: the picture's own size)
// The per-stage peak is the process's resident peak while the stage ran
// (the kernel's high-water mark, reset before each stage).

#include "GUI/project/ImageBandRoad.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectPrompt.h"
#include "GUI/project/ImageSaveFormats.h"
#include "engine/colour/ColourAdjustController.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "foundation/Exception.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/JPEGRowEncoder.h"
#include "app/launcher/LargePageMemory.h"
#include "foundation/MipMappedImage.h"
#include "support/BenchGLContext.h"

#include <FreeImage.h>
#include <GL/glew.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Scratch files go to the system's temporary folder (TMPDIR when set).
std::string scratchFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}
using namespace ProcessingEngine;
using Clock = std::chrono::steady_clock;

/// The project's questions answered without windows: the save dialog
/// names `target` as a JPEG.
class BenchPrompt : public GUI::ImageProjectPrompt
{
public:
    std::string target;
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    Answer askYesNoCancel(const std::string&, const std::string&, bool) override { return ANSWER_NO; }
    bool chooseFileToOpen(const std::string&, std::string*, std::string*) override { return false; }
    bool chooseFileToSave(const std::string&, std::string* path, int* filterIndex) override
    {
        *path = target;
        *filterIndex = GUI::ImageSaveFormats::kJPEGIndex;
        return true;
    }
    void showError(const std::string& message, const std::string&) override
    {
        std::fprintf(stderr, "save failed: %s\n", message.c_str());
    }
};

long readStatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::atol(line.c_str() + length + 1);
    return -1;
}

/// Starts a new resident high-water mark (Linux: "5" to clear_refs).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Stage
{
    double seconds;
    double peakMiB;
};

/// Stage name -> one figure per run, in the order the stages first ran.
struct Figures
{
    std::vector<std::string> order;
    std::map<std::string, std::vector<Stage>> runs;

    template <class Work>
    void time(const std::string& name, Work work)
    {
        resetPeak();
        const auto start = Clock::now();
        work();
        glFinish();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!runs.count(name))
            order.push_back(name);
        runs[name].push_back({seconds, readStatusKiB("VmHWM:") / 1024.0});
    }

    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

    double medianOf(const std::string& name) const
    {
        std::vector<double> s;
        for (const Stage& stage : runs.at(name))
            s.push_back(stage.seconds);
        return median(s);
    }

    void print(double megapixels) const
    {
        std::printf("%-34s %10s %10s %10s %12s\n", "stage", "median s", "min s", "ms/MP", "peak MiB");
        for (const std::string& name : order) {
            std::vector<double> s, m;
            for (const Stage& stage : runs.at(name)) {
                s.push_back(stage.seconds);
                m.push_back(stage.peakMiB);
            }
            const double med = median(s);
            std::printf("%-34s %10.3f %10.3f %10.1f %12.1f\n", name.c_str(), med, *std::min_element(s.begin(), s.end()),
                        1000.0 * med / megapixels, *std::max_element(m.begin(), m.end()));
        }
    }
};

/// The processing objects the main frame would own.
struct Road
{
    std::shared_ptr<BenchPrompt> prompt = std::make_shared<BenchPrompt>();
    ColourAdjustController colour;
    std::shared_ptr<GUI::ImageProject> project = GUI::ImageProject::create(prompt, nullptr);
    std::shared_ptr<GUI::ImagePreviewController> controller =
        std::make_shared<GUI::ImagePreviewController>(nullptr, nullptr);
    std::shared_ptr<ImageOperatorNetwork> network =
        std::make_shared<ImageOperatorNetwork>(colour.generatePixelProcessorGPU());

    Road()
    {
        project->setPreviewController(controller);
        project->setOperatorNetwork(network);
    }
    ~Road() { project->close(true); }

    /// As the main window opens a file: the project's open, stepped until
    /// it ends, the next step at once while it has work ready, else after a
    /// poll period of the window's.
    void open(const std::string& path)
    {
        if (!project->startOpen(path.c_str(), false, false)) {
            std::fprintf(stderr, "open refused %s\n", path.c_str());
            std::exit(1);
        }
        GUI::ImageOpen& opening = project->getOpen();
        GUI::ImageOpen::State end = GUI::ImageOpen::State::RUNNING;
        // The open's readers tell no one when work is ready; the window looks
        // again at its timer's next tick.
        while ((end = opening.step()) == GUI::ImageOpen::State::RUNNING)
            if (!opening.hasWorkNow())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (end != GUI::ImageOpen::State::OPENED) {
            std::fprintf(stderr, "open failed %s\n", path.c_str());
            std::exit(1);
        }
    }

    /// The first preview: the filter over the whole picture, then a
    /// 1280 x 1024 panel's fit-zoom draw of the output.
    void preview()
    {
        controller->processFullImage();
        auto output = project->getOutputImage();
        static std::unique_ptr<GLFrameBuffer> panel;
        if (!panel)
            panel = std::make_unique<GLFrameBuffer>(0, 0, 1280, 1024, 1, GL_RGBA);
        panel->beginDraw();
        const double zoom = std::min(1280.0 / output->getWidth(), 1024.0 / output->getHeight());
        output->drawGL(0.0, 0.0, zoom);
        panel->endDraw();
    }

    void adjust()
    {
        colour.setSaturation(0.4f);
        colour.setBrightness(0.05f);
        controller->processFullImage();
    }

    bool save(const std::string& target)
    {
        prompt->target = target;
        return project->save(true);
    }
};

/// The codec alone: libjpeg-turbo decodes the file in this process into one
/// buffer, rows handed over in bands of 128 as the streamed loader's worker
/// asks for them (blue first, the accurate integer transform, smooth chroma
/// upsampling). Returns the pixels' byte count; exits on a damaged file.
std::size_t decodeWithCodec(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    const std::size_t pitch = std::size_t{3} * info.output_width;
    const std::size_t bytes = pitch * info.output_height;
    // Not zero-filled: every byte is written by the decoder.
    std::unique_ptr<JSAMPLE[]> pixels(new JSAMPLE[bytes]);
    std::vector<JSAMPROW> rows(128);
    while (info.output_scanline < info.output_height) {
        const unsigned count = std::min<unsigned>(128, info.output_height - info.output_scanline);
        for (unsigned i = 0; i < count; ++i)
            rows[i] = pixels.get() + (info.output_scanline + i) * pitch;
        unsigned done = 0;
        while (done < count)
            done += jpeg_read_scanlines(&info, rows.data() + done, count - done);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return bytes;
}

void writeFile(InRAMImageFile& file, const std::string& target)
{
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(file.getMemory(), &data, &size);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), size);
}

constexpr const char* kEncodeAlone = "encode alone (JPEGRowEncoder q86)";
constexpr const char* kSaveTotal = "save total (project save)";

int runStages(const std::string& path, int runs)
{
    Figures figures;
    double megapixels = 0.0;
    const std::string target = scratchFile("lumaret-road-bench-" + std::to_string(::getpid()) + ".jpg");
    for (int run = 0; run < runs; ++run) {
        // The codecs alone, as the loader and the saver call them; and the
        // general loader (a child process decodes, as for every format).
        figures.time("decode alone (codec, in process)", [&] { decodeWithCodec(path); });
        std::shared_ptr<ImageCPU> decoded;
        figures.time("general loader (ImageCPU load)", [&] { decoded = std::make_shared<ImageCPU>(path); });
        megapixels = decoded->getWidth() * double(decoded->getHeight()) / 1e6;
        {
            FIBITMAP* bitmap = decoded->getBitmap();
            figures.time("encode alone (FreeImage, BGR q86)", [&] {
                FIMEMORY* memory = FreeImage_OpenMemory();
                FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, 86);
                FreeImage_CloseMemory(memory);
            });
            // The reference of the save target: the fastest plain encode of
            // a picture in memory, the rows handed over in their own order.
            figures.time(kEncodeAlone, [&] {
                std::vector<std::uint8_t> bytes;
                JPEGRowEncoder::encodeBottomUp(decoded->getPixels(), decoded->getPitch(), decoded->getWidth(),
                                               decoded->getHeight(), decoded->getPixelFormat(), 86, 72, 72,
                                               [&](const std::uint8_t* data, std::size_t size) {
                                                   bytes.insert(bytes.end(), data, data + size);
                                                   return true;
                                               });
            });
        }
        decoded.reset();

        Road road;
        figures.time("open (decode, tiles, upload)", [&] { road.open(path); });
        figures.time("first preview (filter, fit draw)", [&] { road.preview(); });
        figures.time("adjustment (filter)", [&] { road.adjust(); });
        std::shared_ptr<Image> rendered;
        figures.time("render (scale 1)",
                     [&] { rendered = road.project->renderImage(GUI::ImageProject::RK_GPU, true); });
        std::shared_ptr<ImageCPU> picture;
        figures.time("read-back", [&] {
            picture =
                std::make_shared<ImageCPU>(rendered->getWidth(), rendered->getHeight(), rendered->getPixelFormat(),
                                           rendered->getPixelElementType(), rendered->getColourSpace());
            picture->copy(*rendered);
        });
        rendered.reset();
        std::shared_ptr<InRAMImageFile> encoded;
        figures.time("encode (saveToMemory q86)", [&] { encoded = picture->saveToMemory(FIF_JPEG, 0); });
        picture.reset();
        figures.time("write", [&] { writeFile(*encoded, target); });
        encoded.reset();
        figures.time(kSaveTotal, [&] {
            if (!road.save(target))
                std::exit(1);
        });
    }
    std::remove(target.c_str());
    std::printf("%s: %.2f MP, %d runs\n", path.c_str(), megapixels, runs);
    figures.print(megapixels);
    std::printf("save total / encode alone: %.2f\n", figures.medianOf(kSaveTotal) / figures.medianOf(kEncodeAlone));
    std::printf("process peak: %.1f MiB\n", readStatusKiB("VmHWM:") / 1024.0);
    return 0;
}

/// One whole road; with LUMARET_ROAD_TIMES set, prints when each step ended
/// (seconds since the program started).
int runRoad(const std::string& path, const std::string& target, bool withPreview, Clock::time_point start)
{
    const bool print = std::getenv("LUMARET_ROAD_TIMES") != nullptr;
    const auto mark = [&](const char* step) {
        if (print)
            std::fprintf(stderr, "%-12s %.3f s\n", step, std::chrono::duration<double>(Clock::now() - start).count());
    };
    mark("context");
    bool saved = false;
    {
        Road road;
        mark("network");
        road.open(path);
        mark("open");
        if (withPreview) {
            road.preview();
            glFinish();
            mark("preview");
        }
        road.adjust();
        mark("adjust");
        saved = road.save(target);
        mark("save");
    }
    mark("closed");
    return saved ? 0 : 1;
}

/// The same road a band of rows at a time; the reading starts before the
/// OpenGL context is made. Falls back to the whole-picture road for a file
/// or an operator the band road does not take.
int runBandRoad(const std::string& path, const std::string& target, Clock::time_point start)
{
    const bool print = std::getenv("LUMARET_ROAD_TIMES") != nullptr;
    const auto mark = [&](const char* step) {
        if (print)
            std::fprintf(stderr, "%-12s %.3f s\n", step, std::chrono::duration<double>(Clock::now() - start).count());
    };
    bool taken = false;
    {
        GUI::ImageBandRoad band(path);
        if (!BenchGLContext::ensure())
            return 1;
        mark("context");
        ColourAdjustController colour;
        colour.setSaturation(0.4f);
        colour.setBrightness(0.05f);
        ImageOperatorNetwork network(colour.generatePixelProcessorGPU());
        mark("network");
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        taken = band.run(network, 0, [&out](const std::uint8_t* data, std::size_t size) {
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            return static_cast<bool>(out);
        });
        out.close();
        mark(taken ? "bands" : "not taken");
        if (taken && !out)
            return 1;
    }
    return taken ? 0 : runRoad(path, target, false, start);
}

/// Open and the first preview; prints "open S preview S" (seconds of each).
int runOpen(const std::string& path)
{
    Road road;
    const auto start = Clock::now();
    road.open(path);
    glFinish();
    const auto opened = Clock::now();
    road.preview();
    glFinish();
    const auto shown = Clock::now();
    std::printf("open %.4f preview %.4f\n", std::chrono::duration<double>(opened - start).count(),
                std::chrono::duration<double>(shown - opened).count());
    return 0;
}

/// The codec alone in a process of its own; prints "decode S".
int runCodec(const std::string& path)
{
    const auto start = Clock::now();
    decodeWithCodec(path);
    std::printf("decode %.4f\n", std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

struct ChildRun
{
    std::string output;
    double peakMiB = 0.0; // the child's resident peak
    double wallSeconds = 0.0;
};

/// Runs `program` (by default this program again) with `arguments` (a fresh
/// process, as a user starting Lumaret would have: empty pools, a new heap)
/// and collects what it prints and its resident peak. Exits when the child
/// fails.
ChildRun runChild(const std::vector<std::string>& arguments, const std::string& program = "/proc/self/exe")
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        std::exit(1);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv;
        std::string self = program;
        argv.push_back(self.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    ChildRun run;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMiB = usage.ru_maxrss / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", arguments[0].c_str(), arguments[1].c_str());
        std::exit(1);
    }
    return run;
}

/// The figure after `key` in a child's output line.
double field(const std::string& output, const std::string& key)
{
    const std::size_t at = output.find(key + " ");
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + key.size() + 1);
}

/// Medians of one program's open and road figures.
struct OpenFigures
{
    std::vector<double> open, preview, total, openPeak, roadPeak, roadWall;

    void add(const std::string& program, const std::string& picture, const std::string& target)
    {
        const ChildRun opened = runChild({"open", picture}, program);
        open.push_back(field(opened.output, "open"));
        preview.push_back(field(opened.output, "preview"));
        total.push_back(open.back() + preview.back());
        openPeak.push_back(opened.peakMiB);
        const ChildRun road = runChild({"road", picture, target}, program);
        roadPeak.push_back(road.peakMiB);
        roadWall.push_back(road.wallSeconds);
    }

    void print(const char* label, double pixels, double decode) const
    {
        const double mib = 1024.0 * 1024.0;
        const double t = Figures::median(total);
        const double openMiB = Figures::median(openPeak);
        const double roadMiB = Figures::median(roadPeak);
        std::printf("  %-8s %8.3f %8.3f %9.3f %8.2f | %9.1f %9.1f | %9.1f %9.1f %8.3f\n", label, Figures::median(open),
                    Figures::median(preview), t, t / decode, openMiB, (16.0 * pixels + 64e6) / mib, roadMiB,
                    (10.0 * pixels + 64e6) / mib, Figures::median(roadWall));
        std::printf("  %-8s ms/MP open+preview %.1f; peak B/px (after 64 MB): open %.2f, road %.2f\n", "",
                    1000.0 * t / (pixels / 1e6), (openMiB * mib - 64e6) / pixels, (roadMiB * mib - 64e6) / pixels);
    }
};

/// Open -> first preview against the codec alone, and the resident peaks of
/// the open and of the whole road against their budgets, for each picture;
/// every figure a median of `runs` fresh processes, run in turns. With
/// LUMARET_BENCH_BEFORE naming another build of this program, its open and
/// road run in the same turns and are printed below ("before").
int runOpenFigures(int runs, const std::vector<std::string>& pictures)
{
    const std::string target = scratchFile("lumaret-road-bench-" + std::to_string(::getpid()) + ".jpg");
    const char* before = std::getenv("LUMARET_BENCH_BEFORE");
    std::printf("  %-8s %8s %8s %9s %8s | %9s %9s | %9s %9s %8s\n", "", "open s", "preview", "open+pre", "/decode",
                "open MiB", "budget", "road MiB", "budget", "road s");
    for (const std::string& picture : pictures) {
        std::vector<double> decode;
        OpenFigures now;
        OpenFigures then;
        for (int run = 0; run < runs; ++run) {
            decode.push_back(field(runChild({"codec", picture}).output, "decode"));
            now.add("/proc/self/exe", picture, target);
            if (before)
                then.add(before, picture, target);
        }
        std::remove(target.c_str());
        int width = 0;
        int height = 0;
        if (FIBITMAP* header = FreeImage_Load(FIF_JPEG, picture.c_str(), FIF_LOAD_NOPIXELS)) {
            width = static_cast<int>(FreeImage_GetWidth(header));
            height = static_cast<int>(FreeImage_GetHeight(header));
            FreeImage_Unload(header);
        }
        const double pixels = double(width) * height;
        const double d = Figures::median(decode);
        std::printf("%s: %d x %d (%.2f MP), %d runs; decode alone (codec) %.3f s, %.1f ms/MP\n", picture.c_str(), width,
                    height, pixels / 1e6, runs, d, 1000.0 * d / (pixels / 1e6));
        now.print("now", pixels, d);
        if (before)
            then.print("before", pixels, d);
        std::fflush(stdout);
    }
    return 0;
}

/// A JPEG of about `megapixels` resampled from `path` (Catmull-Rom), of
/// quality 100, progressive unless `baseline`.
int makePicture(const std::string& path, double megapixels, const std::string& target, bool baseline)
{
    FIBITMAP* source = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), JPEG_ACCURATE);
    if (!source)
        return 1;
    // 0 megapixels: the picture's own size, a re-encoding of it.
    const double factor =
        megapixels > 0.0
            ? std::sqrt(megapixels * 1e6 / (double(FreeImage_GetWidth(source)) * FreeImage_GetHeight(source)))
            : 1.0;
    const int w = std::max(1, int(std::lround(FreeImage_GetWidth(source) * factor)));
    const int h = std::max(1, int(std::lround(FreeImage_GetHeight(source) * factor)));
    FIBITMAP* scaled = megapixels > 0.0 ? FreeImage_Rescale(source, w, h, FILTER_CATMULLROM) : source;
    if (scaled != source)
        FreeImage_Unload(source);
    if (!scaled)
        return 1;
    const int flags = JPEG_QUALITYSUPERB | (baseline ? 0 : JPEG_PROGRESSIVE);
    const bool ok = FreeImage_Save(FIF_JPEG, scaled, target.c_str(), flags);
    FreeImage_Unload(scaled);
    std::printf("%s: %d x %d (%.2f MP)\n", target.c_str(), w, h, w * double(h) / 1e6);
    return ok ? 0 : 1;
}

/// Whether the file is a JPEG whose frame is progressive (read up to its
/// frame header; false for anything else and for a damaged file).
bool isProgressiveJPEG(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char marker[4];
    if (!in.read(reinterpret_cast<char*>(marker), 2) || marker[0] != 0xFF || marker[1] != 0xD8)
        return false;
    while (in.read(reinterpret_cast<char*>(marker), 4) && marker[0] == 0xFF) {
        const unsigned type = marker[1];
        // Frame headers: every start-of-frame marker but the tables (C4,
        // C8, CC); the progressive ones are C2, C6, CA and CE.
        if (type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC)
            return (type & 0x03) == 0x02;
        const unsigned length = (unsigned(marker[2]) << 8) | marker[3];
        if (length < 2 || !in.seekg(length - 2, std::ios::cur))
            return false;
    }
    return false;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: ImageProjectRoadBench stages PICTURE [RUNS] | road PICTURE OUTPUT [whole|preview] | open "
                 "PICTURE | decode PICTURE |"
                 " codec PICTURE | figures RUNS PICTURE... |"
                 " make PICTURE MEGAPIXELS OUTPUT [baseline|progressive]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // As the program itself starts (it may start again, so before the clock).
    // The band road holds a picture-sized block only for a progressive file
    // (the decoder keeps every scan's coefficients); otherwise huge pages
    // speed nothing up and a second start would only cost.
    const bool bandRoad = argc == 4 && std::string(argv[1]) == "road";
    if (!bandRoad || isProgressiveJPEG(argv[2]))
        ::LargePageMemory::beginProgram(argv);
    const Clock::time_point start = Clock::now();
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    const std::string path = argv[2];
    if (mode == "figures")
        return argc >= 4
                   ? runOpenFigures(std::max(1, std::atoi(argv[2])), std::vector<std::string>(argv + 3, argv + argc))
                   : usage();
    if (mode == "codec")
        return runCodec(path);
    if (mode == "make")
        return argc >= 5
                   ? makePicture(path, std::atof(argv[3]), argv[4], argc >= 6 && std::string(argv[5]) == "baseline")
                   : usage();
    try {
        if (mode == "road" && argc == 4)
            return runBandRoad(path, argv[3], start);
        if (!BenchGLContext::ensure())
            return 1;
        if (mode == "stages")
            return runStages(path, argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5);
        if (mode == "road" && argc >= 4)
            return runRoad(path, argv[3], argc >= 5 && std::string(argv[4]) == "preview", start);
        if (mode == "open")
            return runOpen(path);
        if (mode == "decode")
            return ImageCPU(path).getWidth() > 0 ? 0 : 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "failed: %s: %s\n", e.getTitle().c_str(), e.getDetails().c_str());
        return 1;
    }
    return usage();
}
