#include "GUI/project/IPCPreviewUpdateListener.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageSaveFormats.h"
#include "GUI/undo/BaseUndoStack.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "GUI/project/ProjectTestSupport.h"
#include "engine/colour/ColourAdjustController.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImage.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

// A disk that fills up, standing in at the write layer: while `diskFullAfter`
// is not negative, writes to a save's partial file are taken until that many
// bytes are in it, then refused as a full disk refuses them. Every other
// write passes to the C library's.
namespace
{
std::atomic<long> diskFullAfter{-1};

bool isPartialFile(int fd)
{
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    const std::string path(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    const std::string suffix = ".lumaret-partial";
    return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Real = ssize_t (*)(int, const void*, size_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    const long room = diskFullAfter.load();
    if (room >= 0 && isPartialFile(fd)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= room) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min<size_t>(size, static_cast<size_t>(room - at));
    }
    return real(fd, data, size);
}

using CodedImages::Pixel;
using GUI::globalUndoStack;
using GUI::ImageProject;
using ProcessingEngine::ImageCPU;

namespace
{
constexpr double kPi = 3.14159265358979323846;

/// Every pixel of the 6 x 4 test picture differs from every other one in
/// red and green, and blue mixes both, so a flip, a swap or a shift shows.
Pixel original(unsigned x, unsigned y)
{
    return {int(20 + 40 * x), int(30 + 60 * y), int(10 + 25 * x + 35 * y), 255};
}

/// A component of the smooth wide test picture at (x, y), 0 to 65535:
/// different in each component and along each axis, and seldom a multiple
/// of 257, so that a picture narrowed to 8 bits on its way shows. Alpha is
/// opaque.
int wideComponent(unsigned x, unsigned y, int c)
{
    switch (c) {
    case 0:
        return 2003 + 901 * int(x);
    case 1:
        return 3001 + 1399 * int(y);
    case 2:
        return 30011 + 397 * int(x) - 301 * int(y);
    default:
        return 65535;
    }
}

/// Red, green and blue of pixel (x, y) of a loaded picture, 0 to 1 each:
/// 8-bit pictures in either order, 16-bit and float ones red first, grey as
/// three equal components.
std::array<double, 3> normalisedAt(const ImageCPU& image, unsigned x, unsigned y)
{
    using namespace ProcessingEngine;
    const std::uint8_t* p =
        image.getPixels() + static_cast<std::ptrdiff_t>(y) * image.getPitch() + x * image.getBytesPerPixel();
    const PixelFormat format = image.getPixelFormat();
    const int components = format == PF_GRAYSCALE ? 1 : format == PF_RGBA || format == PF_BGRA ? 4 : 3;
    const bool bgr = format == PF_BGR || format == PF_BGRA;
    const auto component = [&](int c) -> double {
        const int at = components == 1 ? 0 : bgr ? 2 - c : c;
        switch (image.getPixelElementType()) {
        case PET_UINT8:
            return p[at] / 255.0;
        case PET_UINT16: {
            std::uint16_t value;
            std::memcpy(&value, p + 2 * at, 2);
            return value / 65535.0;
        }
        case PET_FLOAT: {
            float value;
            std::memcpy(&value, p + 4 * at, 4);
            return value;
        }
        default:
            ADD_FAILURE() << "element type " << image.getPixelElementType();
            return -1.0;
        }
    };
    return {component(0), component(1), component(2)};
}

class ImageProjectGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        ProjectTest::clearGlobalHistory();
        folder = std::filesystem::temp_directory_path() / ("lumaret-project-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        picturePath = (folder / "picture.png").string();
        auto picture = CodedImages::makePicture(6, 4, original);
        CodedImages::writeFile(*picture->saveToMemory(FIF_PNG, 0), picturePath);

        prompt = std::make_shared<ProjectTest::ScriptedPrompt>();
        project = ImageProject::create(prompt, nullptr);
        controller = std::make_shared<GUI::ImagePreviewController>(nullptr, nullptr);
        network = std::make_shared<ProcessingEngine::ImageOperatorNetwork>(colour.generatePixelProcessorGPU());
    }

    void TearDown() override
    {
        project->close(true);
        project.reset();
        ProjectTest::clearGlobalHistory();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        GLContextFixture::TearDown();
    }

    void connectAndOpen()
    {
        project->setPreviewController(controller);
        project->setOperatorNetwork(network);
        ASSERT_TRUE(ProjectTest::openFile(*project, picturePath.c_str()));
    }

    /// Saves through the dialog as `name` with the given filter and loads the
    /// file again.
    std::shared_ptr<ImageCPU> saveAndLoad(const std::string& name, int filter = 8)
    {
        const std::string target = (folder / name).string();
        prompt->saveChoices.push_back({target, filter});
        EXPECT_TRUE(project->save(true)) << (prompt->errors.empty() ? "" : prompt->errors.back());
        return std::make_shared<ImageCPU>(target);
    }

    /// Red, green and blue of an 8-bit picture as loaded (RGB or BGR order,
    /// with or without alpha).
    static Pixel readPixel(const ImageCPU& image, unsigned x, unsigned y)
    {
        const std::uint8_t* p =
            image.getPixels() + static_cast<std::ptrdiff_t>(y) * image.getPitch() + x * image.getBytesPerPixel();
        const bool bgr =
            image.getPixelFormat() == ProcessingEngine::PF_BGR || image.getPixelFormat() == ProcessingEngine::PF_BGRA;
        return {bgr ? p[2] : p[0], p[1], bgr ? p[0] : p[2], 255};
    }

    static void expectPixel(const ImageCPU& image, unsigned x, unsigned y, const Pixel& expected, int tolerance)
    {
        EXPECT_EQ(image.getPixelElementType(), ProcessingEngine::PET_UINT8);
        const Pixel actual = readPixel(image, x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], tolerance) << "pixel (" << x << ", " << y << ") component " << c;
    }

    /// Writes the smooth wide picture, `components` components of FreeImage
    /// type `type` (16-bit words or doubles), as `name` in `format`; it is
    /// the picture `connectAndOpen` opens then.
    void writeWidePicture(const std::string& name, FREE_IMAGE_FORMAT format, FREE_IMAGE_TYPE type, int components)
    {
        FIBITMAP* bitmap =
            FreeImage_AllocateT(type, int(kWideWidth), int(kWideHeight), components * (type == FIT_DOUBLE ? 64 : 16));
        ASSERT_TRUE(bitmap);
        for (unsigned y = 0; y < kWideHeight; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, int(y));
            for (unsigned x = 0; x < kWideWidth; ++x)
                for (int c = 0; c < components; ++c) {
                    const int value = wideComponent(x, y, c);
                    if (type == FIT_DOUBLE)
                        reinterpret_cast<double*>(line)[x] = value / 65535.0;
                    else
                        reinterpret_cast<WORD*>(line)[x * components + c] = static_cast<WORD>(value);
                }
        }
        picturePath = (folder / name).string();
        EXPECT_TRUE(FreeImage_Save(format, bitmap, picturePath.c_str(), 0));
        FreeImage_Unload(bitmap);
    }

    /// Red, green and blue of the wide picture at (x, y), 0 to 1 each; grey
    /// when it has one component.
    static std::array<double, 3> wideAt(unsigned x, unsigned y, int components)
    {
        std::array<double, 3> rgb;
        for (int c = 0; c < 3; ++c)
            rgb[c] = wideComponent(x, y, components == 1 ? 0 : c) / 65535.0;
        return rgb;
    }

    static constexpr unsigned kWideWidth = 64;
    static constexpr unsigned kWideHeight = 40; // the JPEG 2000 encoder takes no side under 32

    std::filesystem::path folder;
    std::string picturePath;
    std::shared_ptr<ProjectTest::ScriptedPrompt> prompt;
    std::shared_ptr<ImageProject> project;
    ProcessingEngine::ColourAdjustController colour;
    std::shared_ptr<GUI::ImagePreviewController> controller;
    std::shared_ptr<ProcessingEngine::ImageOperatorNetwork> network;
};

TEST_F(ImageProjectGLTest, Save_IdentityWritesTheSamePixels)
{
    connectAndOpen();
    auto saved = saveAndLoad("same.png");
    ASSERT_EQ(saved->getWidth(), 6u);
    ASSERT_EQ(saved->getHeight(), 4u);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 6; ++x)
            expectPixel(*saved, x, y, original(x, y), 0);
}

TEST_F(ImageProjectGLTest, Save_FollowsCropScaleAndRotation)
{
    connectAndOpen();

    project->fitCropRegion(true, true, 1, 1, 3, 2);
    auto cropped = saveAndLoad("crop.png");
    ASSERT_EQ(cropped->getWidth(), 3u);
    ASSERT_EQ(cropped->getHeight(), 2u);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            expectPixel(*cropped, x, y, original(x + 1, y + 1), 0);

    project->fitCropRegion(true, true, 0, 0, -1, -1);
    project->setScale(true, true, 0.5);
    auto half = saveAndLoad("half.png");
    ASSERT_EQ(half->getWidth(), 3u);
    ASSERT_EQ(half->getHeight(), 2u);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x) {
            Pixel mean{};
            for (unsigned dy = 0; dy < 2; ++dy)
                for (unsigned dx = 0; dx < 2; ++dx)
                    for (int c = 0; c < 3; ++c)
                        mean[c] += original(2 * x + dx, 2 * y + dy)[c];
            for (int c = 0; c < 3; ++c)
                mean[c] = (mean[c] + 2) / 4;
            expectPixel(*half, x, y, mean, 1);
        }

    // A quarter turn: the rotated image is 4 x 6 and, with R = [0 -1; 1 0],
    // its point (X, Y) shows source point (Y, 3 - X).
    project->setScale(true, true, 1.0);
    project->setRotation(true, true, kPi / 2);
    auto turned = saveAndLoad("turned.png");
    ASSERT_EQ(turned->getWidth(), 4u);
    ASSERT_EQ(turned->getHeight(), 6u);
    for (unsigned y = 0; y < 6; ++y)
        for (unsigned x = 0; x < 4; ++x)
            expectPixel(*turned, x, y, original(y, 3 - x), 1);
}

TEST_F(ImageProjectGLTest, Save_CarriesTheColourTransform)
{
    connectAndOpen();
    colour.setBrightness(0.1f);
    colour.setSaturation(0.5f);
    const Eigen::Matrix4f m = colour.getTransform();
    auto saved = saveAndLoad("colour.png");
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 6; ++x) {
            const Pixel in = original(x, y);
            const Eigen::Vector4f v(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, 1.0f);
            const Eigen::Vector4f out = m * v;
            Pixel expected{};
            for (int c = 0; c < 3; ++c)
                expected[c] = int(std::lround(std::clamp(out[c], 0.0f, 1.0f) * 255.0f));
            expectPixel(*saved, x, y, expected, 1);
        }
}

TEST_F(ImageProjectGLTest, Save_EveryFormatWritesTheKindItsNamePromisesAndOpensAgain)
{
    connectAndOpen();
    // 96 x 64: the JPEG 2000 encoder refuses pictures under 32 pixels a side.
    project->setScale(true, true, 16.0);
    // The bytes each kind of file begins with (a Targa file ends with its
    // signature instead), by the formats' order in the dialog.
    const std::string targaFooter("TRUEVISION-XFILE.\0", 18);
    const std::string magic[] = {"BM",
                                 "v/1\x01",
                                 "GIF8",
                                 "#?RADIANCE\n",
                                 "\xFF\xD8\xFF",
                                 std::string("\0\0\0\x0CjP  \r\n\x87\n", 12),
                                 "P4",
                                 "P5",
                                 "\x89PNG\r\n\x1A\n",
                                 "P6",
                                 "",
                                 std::string("II*\0", 4)};
    const auto& formats = GUI::ImageSaveFormats::formats();
    ASSERT_EQ(formats.size(), std::size(magic));
    for (size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(formats[i].description);
        prompt->saveChoices.push_back({(folder / "every").string(), static_cast<int>(i)});
        EXPECT_TRUE(project->save(true)) << (prompt->errors.empty() ? "" : prompt->errors.back());
        const std::string written = (folder / ("every." + std::string(formats[i].extensions.front()))).string();
        ASSERT_TRUE(std::filesystem::exists(written));
        std::ifstream in(written, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (magic[i].empty())
            EXPECT_EQ(bytes.substr(bytes.size() - std::min(bytes.size(), targaFooter.size())), targaFooter);
        else
            EXPECT_EQ(bytes.substr(0, magic[i].size()), magic[i]);
        ImageCPU again(written);
        EXPECT_EQ(again.getWidth(), 96u);
        EXPECT_EQ(again.getHeight(), 64u);
    }
}

TEST_F(ImageProjectGLTest, Save_AWidePictureGoesOutInEveryFormatAt16BitsWhereTheFormatHoldsThem)
{
    using namespace ProcessingEngine;
    struct Source
    {
        const char* name;
        FREE_IMAGE_FORMAT format;
        FREE_IMAGE_TYPE type;
        int components;
    };
    const Source sources[] = {{"grey16.tif", FIF_TIFF, FIT_UINT16, 1},
                              {"colour16.png", FIF_PNG, FIT_RGB16, 3},
                              {"colour16.ppm", FIF_PPMRAW, FIT_RGB16, 3},
                              {"alpha16.tif", FIF_TIFF, FIT_RGBA16, 4},
                              {"doubles.tif", FIF_TIFF, FIT_DOUBLE, 1}};
    // What each format of the dialog gives back from a 16-bit picture, by
    // the dialog's order: its element type, its components and how far its
    // colours may be from the picture's.
    struct Kept
    {
        PixelElementType type;
        int components;
        double tolerance; // of 1; negative: black and white dots, not compared
        bool grey;        // the picture's luminance
    };
    constexpr int kOwn = 0;  // the picture's own components
    constexpr int kAny = -1; // not compared
    constexpr double k8Bit = 1.0 / 255.0;
    constexpr double kExact = 0.5 / 65535.0;
    const Kept kept[] = {
        {PET_UINT8, kAny, k8Bit, false},      // BMP
        {PET_FLOAT, 3, 1e-3, false},          // OpenEXR: half floats
        {PET_UINT8, kAny, 0.06, false},       // GIF: 256 colours
        {PET_FLOAT, 3, 0.01, false},          // HDR: 8-bit mantissas
        {PET_UINT8, kAny, 0.03, false},       // JPEG
        {PET_UINT16, kOwn, 0.01, false},      // JPEG 2000, lossy
        {PET_UINT8, kAny, -1.0, false},       // PBM
        {PET_UINT16, 1, 1.5 / 65535.0, true}, // PGM
        {PET_UINT16, kOwn, kExact, false},    // PNG
        {PET_UINT16, 3, kExact, false},       // PPM
        {PET_UINT8, kAny, k8Bit, false},      // Targa
        {PET_UINT16, kOwn, kExact, false},    // TIFF
    };
    const auto& formats = GUI::ImageSaveFormats::formats();
    ASSERT_EQ(formats.size(), std::size(kept));
    project->setPreviewController(controller);
    project->setOperatorNetwork(network);
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        writeWidePicture(source.name, source.format, source.type, source.components);
        ASSERT_TRUE(ProjectTest::openFile(*project, picturePath.c_str()));
        // The textures hold doubles as floats: no format keeps more.
        const bool sixteen = source.type != FIT_DOUBLE;
        for (std::size_t i = 0; i < formats.size(); ++i) {
            SCOPED_TRACE(formats[i].description);
            prompt->saveChoices.push_back({(folder / "wide").string(), static_cast<int>(i)});
            ASSERT_TRUE(project->save(true)) << (prompt->errors.empty() ? "" : prompt->errors.back());
            const ImageCPU again((folder / ("wide." + std::string(formats[i].extensions.front()))).string());
            ASSERT_EQ(again.getWidth(), kWideWidth);
            ASSERT_EQ(again.getHeight(), kWideHeight);
            if (sixteen) {
                EXPECT_EQ(pixelElementTypeName(again.getPixelElementType()),
                          std::string(pixelElementTypeName(kept[i].type)));
                const PixelFormat format = again.getPixelFormat();
                const int components = format == PF_GRAYSCALE ? 1 : format == PF_RGB || format == PF_BGR ? 3 : 4;
                if (kept[i].components != kAny)
                    EXPECT_EQ(components, kept[i].components == kOwn ? source.components : kept[i].components);
            }
            if (kept[i].tolerance < 0.0)
                continue;
            // 8 bits at least, whatever the picture held.
            const double tolerance = sixteen ? kept[i].tolerance : std::max(kept[i].tolerance, k8Bit);
            double worst = 0.0;
            std::string where;
            for (unsigned y = 0; y < kWideHeight; ++y)
                for (unsigned x = 0; x < kWideWidth; ++x) {
                    std::array<double, 3> want = wideAt(x, y, source.components);
                    if (kept[i].grey) {
                        const double luminance = 0.2126 * want[0] + 0.7152 * want[1] + 0.0722 * want[2];
                        want = {luminance, luminance, luminance};
                    }
                    const std::array<double, 3> got = normalisedAt(again, x, y);
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(got[c] - want[c]) > worst) {
                            worst = std::abs(got[c] - want[c]);
                            where = "(" + std::to_string(x) + ", " + std::to_string(y) + ") component " +
                                    std::to_string(c) + ": " + std::to_string(got[c] * 65535) + " for " +
                                    std::to_string(want[c] * 65535);
                        }
                }
            EXPECT_LE(worst, tolerance) << where;
        }
    }
}

namespace
{
/// One of the small pictures of `Save_KeepsThePicturesOwnBands`: its pixel
/// (x, y) as red, green, blue and alpha, and the PNG file that holds it.
struct BandsSource
{
    const char* name;
    std::function<Pixel(unsigned x, unsigned y)> at;
    int bitDepth;
    int colourType;
};

constexpr unsigned kBandsWidth = 8;
constexpr unsigned kBandsHeight = 6;

std::vector<std::uint8_t> bandsPNG(const BandsSource& source)
{
    const std::uint8_t palette[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 20}};
    std::vector<std::vector<std::uint8_t>> rows;
    for (unsigned y = 0; y < kBandsHeight; ++y) {
        std::vector<std::uint8_t> row;
        if (source.bitDepth == 1)
            row.assign((kBandsWidth + 7) / 8, 0);
        for (unsigned x = 0; x < kBandsWidth; ++x) {
            const Pixel p = source.at(x, y);
            switch (source.colourType) {
            case 0:
                if (source.bitDepth == 1) {
                    if (p[0] != 0)
                        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                } else {
                    row.push_back(static_cast<std::uint8_t>(p[0]));
                }
                break;
            case 3:
                for (std::uint8_t i = 0; i < 4; ++i)
                    if (palette[i][0] == p[0] && palette[i][1] == p[1] && palette[i][2] == p[2])
                        row.push_back(i);
                break;
            case 4:
                row.insert(row.end(), {static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[3])});
                break;
            default:
                for (int c = 0; c < (source.colourType == 6 ? 4 : 3); ++c)
                    row.push_back(static_cast<std::uint8_t>(p[c]));
                break;
            }
        }
        rows.push_back(row);
    }
    std::vector<std::uint8_t> plte;
    if (source.colourType == 3)
        for (const auto& entry : palette)
            plte.insert(plte.end(), entry, entry + 3);
    return CodedImages::plainPNG(kBandsWidth, kBandsHeight, source.bitDepth, source.colourType, rows, plte);
}

/// Red, green, blue and alpha of pixel (x, y) of an 8-bit picture as loaded.
Pixel bandsPixel(const ImageCPU& image, unsigned x, unsigned y)
{
    using namespace ProcessingEngine;
    const std::uint8_t* p =
        image.getPixels() + static_cast<std::ptrdiff_t>(y) * image.getPitch() + x * image.getBytesPerPixel();
    const PixelFormat format = image.getPixelFormat();
    const bool bgr = format == PF_BGR || format == PF_BGRA;
    const bool alpha = format == PF_RGBA || format == PF_BGRA;
    return {bgr ? p[2] : p[0], p[1], bgr ? p[0] : p[2], alpha ? p[3] : 255};
}

/// The bit depth and colour type a PNG file's header gives.
std::pair<int, int> pngLayout(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = CodedImages::bytesOfFile(path);
    if (bytes.size() < 26)
        return {-1, -1};
    return {bytes[24], bytes[25]};
}

/// The bits a pixel FreeImage reads from a file.
int fileBits(const std::string& path)
{
    FIBITMAP* bitmap = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
    const int bits = bitmap ? static_cast<int>(FreeImage_GetBPP(bitmap)) : -1;
    FreeImage_Unload(bitmap);
    return bits;
}
} // namespace

// The loader widens 1-bit, grey, paletted and grey-with-alpha files to 8-bit
// colour with alpha; a save gives them back in their own bands and depth
// where the format holds them, and only what the pixels need beyond that
// (a change that leaves grey levels in black and white, or colour in grey).
// A colour picture stays colour whatever its pixels hold.
TEST_F(ImageProjectGLTest, Save_KeepsThePicturesOwnBandsAndDepth)
{
    const auto bilevel = [](unsigned x, unsigned y) -> Pixel {
        const int v = (x + y) % 2 ? 255 : 0;
        return {v, v, v, 255};
    };
    const auto grey = [](unsigned x, unsigned y) -> Pixel {
        const int v = int(20 + 30 * x + 5 * y);
        return {v, v, v, 255};
    };
    const auto greyAlpha = [&](unsigned x, unsigned y) -> Pixel {
        Pixel p = grey(x, y);
        p[3] = int(255 - 30 * y);
        return p;
    };
    const auto paletted = [](unsigned x, unsigned y) -> Pixel {
        const Pixel colours[4] = {{200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {240, 240, 20, 255}};
        return colours[(x + y) % 4];
    };
    const auto colourAlpha = [](unsigned x, unsigned y) -> Pixel { return {int(30 * x), int(40 * y), 100, 200}; };
    const BandsSource sources[] = {
        {"1-bit", bilevel, 1, 0},
        {"8-bit grey", grey, 8, 0},
        {"grey with alpha", greyAlpha, 8, 4},
        {"paletted colour", paletted, 8, 3},
        {"colour with alpha", colourAlpha, 8, 6},
        {"24-bit colour holding only grey", grey, 8, 2},
    };
    // What each format writes of each source: PNG's bit depth and colour
    // type, TIFF's and BMP's bits a pixel. TIFF and BMP hold no grey with
    // alpha that the image library writes: colour with alpha.
    struct Written
    {
        std::pair<int, int> png;
        int tiff;
        int bmp;
    };
    const Written written[] = {
        {{1, 0}, 1, 1}, {{8, 0}, 8, 8}, {{8, 4}, 32, 32}, {{8, 2}, 24, 24}, {{8, 6}, 32, 32}, {{8, 2}, 24, 24},
    };
    project->setPreviewController(controller);
    project->setOperatorNetwork(network);
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        const BandsSource& source = sources[i];
        SCOPED_TRACE(source.name);
        picturePath = (folder / "bands-source.png").string();
        const std::vector<std::uint8_t> bytes = bandsPNG(source);
        std::ofstream(picturePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(ProjectTest::openFile(*project, picturePath));
        const struct
        {
            const char* file;
            int filter;
        } targets[] = {{"bands.png", 8}, {"bands.tif", 11}, {"bands.bmp", 0}};
        for (const auto& target : targets) {
            SCOPED_TRACE(target.file);
            const std::string path = (folder / target.file).string();
            prompt->saveChoices.push_back({path, target.filter});
            ASSERT_TRUE(project->save(true)) << (prompt->errors.empty() ? "" : prompt->errors.back());
            if (target.filter == 8)
                EXPECT_EQ(pngLayout(path), written[i].png);
            else
                EXPECT_EQ(fileBits(path), target.filter == 11 ? written[i].tiff : written[i].bmp);
            // Nothing of the picture is lost on the way. (A loaded picture's
            // rows go from the bottom; the source's from the top.)
            const ImageCPU again(path);
            for (unsigned y = 0; y < kBandsHeight; ++y)
                for (unsigned x = 0; x < kBandsWidth; ++x)
                    ASSERT_EQ(bandsPixel(again, x, kBandsHeight - 1 - y), source.at(x, y))
                        << "pixel (" << x << ", " << y << ")";
        }
    }

    // Changes that need more than the file held: grey levels in a 1-bit
    // picture, colour in a grey one.
    const struct
    {
        const char* name;
        const BandsSource* source;
        std::function<void()> change;
        std::pair<int, int> png;
    } changed[] = {
        {"1-bit made brighter", &sources[0], [this] { colour.setBrightness(0.2f); }, {8, 0}},
        {"grey made warmer", &sources[1], [this] { colour.setColourTemperatures(6500.0f, 3000.0f); }, {8, 2}},
    };
    for (const auto& row : changed) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t> bytes = bandsPNG(*row.source);
        std::ofstream(picturePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(ProjectTest::openFile(*project, picturePath));
        row.change();
        const std::string path = (folder / "changed.png").string();
        prompt->saveChoices.push_back({path, 8});
        ASSERT_TRUE(project->save(true)) << (prompt->errors.empty() ? "" : prompt->errors.back());
        EXPECT_EQ(pngLayout(path), row.png);
        colour.setBrightness(0.0f);
        colour.setColourTemperatures(5000.0f, 5000.0f);
    }
}

TEST_F(ImageProjectGLTest, Save_ThatFailsKeepsTheFileItWasToReplaceAndLeavesNothingBeside)
{
    connectAndOpen();
    // A save that was killed while writing left its partial file, and the
    // photograph of that name is still there.
    const std::string target = (folder / "holiday.jp2").string();
    const std::string partial = target + ".lumaret-partial";
    std::ofstream(target, std::ios::binary) << "the photograph as it was";
    std::ofstream(partial, std::ios::binary) << std::string(6000, 'x');

    // The JPEG 2000 encoder refuses a 6 x 4 picture: this save fails.
    prompt->saveChoices.push_back({target, 5});
    EXPECT_FALSE(project->save(true));
    ASSERT_EQ(prompt->errors.size(), 1u);
    EXPECT_NE(prompt->errors[0].find(target), std::string::npos) << prompt->errors[0];
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "the photograph as it was");
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(project->getSavedFileName(), "") << "a failed save names no file";

    // The next save of that name replaces it whole.
    std::ofstream(partial, std::ios::binary) << std::string(6000, 'x');
    project->setScale(true, true, 16.0);
    prompt->saveChoices.push_back({target, 5});
    EXPECT_TRUE(project->save(true)) << (prompt->errors.empty() ? "" : prompt->errors.back());
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(ImageCPU(target).getWidth(), 96u);
}

TEST_F(ImageProjectGLTest, Save_ThatTheDiskRefusesSaysWhyAndKeepsTheOldFile)
{
    connectAndOpen();
    project->setScale(true, true, 16.0);
    // Each road to the file: the streamed JPEG writer, and a picture encoded
    // in memory and written in one piece.
    struct Row
    {
        const char* name;
        int filter;
        long room; // bytes the disk takes before it is full
    };
    const Row rows[] = {
        {"photo.jpg", 4, 0},
        {"photo.jpg", 4, 300},
        {"photo.png", 8, 0},
        {"photo.tif", 11, 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " with room for " + std::to_string(row.room));
        const std::string target = (folder / row.name).string();
        std::ofstream(target, std::ios::binary) << "the photograph as it was";
        prompt->errors.clear();
        prompt->saveChoices.push_back({target, row.filter});
        diskFullAfter = row.room;
        const bool saved = project->save(true);
        diskFullAfter = -1;
        EXPECT_FALSE(saved);
        ASSERT_EQ(prompt->errors.size(), 1u);
        EXPECT_EQ(prompt->errors[0],
                  "Saving failed. Possibly there is not enough disk space, or you lack access permissions.\n\n" +
                      target + "\n\nNo space left on device.");
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  "the photograph as it was");
        EXPECT_FALSE(std::filesystem::exists(target + ".lumaret-partial"));
        EXPECT_TRUE(project->isModified()) << "a failed save leaves the changes unsaved";
    }
}

TEST_F(ImageProjectGLTest, IsModified_FollowsTheHistoryAndSaves)
{
    connectAndOpen();
    EXPECT_FALSE(project->isModified());
    project->setRotation(true, true, 0.3);
    EXPECT_TRUE(project->isModified());
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_FALSE(project->isModified());
    ASSERT_TRUE(globalUndoStack.redoLastAction());
    EXPECT_TRUE(project->isModified());
    saveAndLoad("saved.png");
    EXPECT_FALSE(project->isModified());
    project->fitCropRegion(true, false, 1, 1, 2, 2); // a crop still being dragged
    EXPECT_TRUE(project->isModified());
}

TEST_F(ImageProjectGLTest, SaveDialog_OffersThisImagesLastSavedNameOnly)
{
    connectAndOpen();
    saveAndLoad("first edit.png");
    EXPECT_EQ(project->getSavedFileName(), "first edit.png");
    saveAndLoad("second.jpg", 4);
    // Another photo: its Save As must not offer the previous photo's name.
    const std::string other = (folder / "other.png").string();
    std::filesystem::copy_file(picturePath, other);
    ASSERT_TRUE(ProjectTest::openFile(*project, other.c_str()));
    EXPECT_EQ(project->getSavedFileName(), "");
    saveAndLoad("third.png");
    ASSERT_TRUE(project->close(true));
    EXPECT_EQ(project->getSavedFileName(), "");
    EXPECT_EQ(prompt->saveSuggestions, (std::vector<std::string>{"", "first edit.png", ""}));
    // Each with the type it was written in; a picture not saved yet leaves
    // the dialog at its own.
    EXPECT_EQ(prompt->saveFilterOffers, (std::vector<int>{-1, 8, -1}));
}

TEST_F(ImageProjectGLTest, SaveAs_OffersTheNameItWroteAndItsType)
{
    connectAndOpen();
    // What the person chose in the dialog, what was written, and what the
    // next Save As offers.
    struct Row
    {
        const char* chosen;
        int filter;
        const char* written;
        int writtenType; // the dialog's entry of the type written
    };
    const Row rows[] = {
        {"e.webp", 4, "e.webp.jpg", 4}, // an extension no type of the dialog has
        {"e.webp.jpg", 4, "e.webp.jpg", 4},
        {"e.webp.bmp", 4, "e.webp.bmp", 0}, // the name's type wins over the filter's
        {"e", 8, "e.png", 8},
    };
    std::string offered;
    int offeredFilter = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen);
        prompt->saveChoices.push_back({(folder / row.chosen).string(), row.filter});
        ASSERT_TRUE(project->save(true)) << (prompt->errors.empty() ? "" : prompt->errors.back());
        EXPECT_EQ(prompt->saveSuggestions.back(), offered);
        EXPECT_EQ(prompt->saveFilterOffers.back(), offeredFilter);
        EXPECT_TRUE(std::filesystem::exists(folder / row.written));
        EXPECT_EQ(project->getSavedFileName(), row.written);
        offered = row.written;
        offeredFilter = row.writtenType;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "e.bmp.webp.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "e.webp.jpg.jpg"));
}

TEST_F(ImageProjectGLTest, Close_LeavesNothingToUndoOrRedo)
{
    // An edit undone before the close must not come back on the next image.
    connectAndOpen();
    project->setRotation(true, true, 0.3);
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    ASSERT_TRUE(globalUndoStack.canRedo());
    EXPECT_TRUE(project->close(true));
    EXPECT_FALSE(globalUndoStack.canUndo());
    EXPECT_FALSE(globalUndoStack.canRedo());

    connectAndOpen();
    EXPECT_FALSE(globalUndoStack.redoLastAction());
    EXPECT_DOUBLE_EQ(project->getRotation(), 0.0);
}

TEST_F(ImageProjectGLTest, UnsavedChangesPrompt_AsksAgainWhenTheSaveIsCancelled)
{
    connectAndOpen();
    project->setRotation(true, true, 0.3);
    // Yes, then cancel the save dialog: asked again; then No closes.
    prompt->answers = {ProjectTest::ScriptedPrompt::ANSWER_YES, ProjectTest::ScriptedPrompt::ANSWER_NO};
    prompt->saveChoices.push_back({"", 0});
    EXPECT_TRUE(project->close(false));
    EXPECT_EQ(prompt->asked, (std::vector<std::string>{"Closing", "Closing"}));
    EXPECT_FALSE(project->isImageOpen());

    // Cancel keeps the image open.
    connectAndOpen();
    project->setRotation(true, true, 0.3);
    prompt->answers = {ProjectTest::ScriptedPrompt::ANSWER_CANCEL};
    EXPECT_FALSE(ProjectTest::openFile(*project, picturePath.c_str()));
    EXPECT_TRUE(project->isImageOpen());
    EXPECT_EQ(prompt->asked.back(), "Opening a new Image");
}

TEST_F(ImageProjectGLTest, Open_TellsBuffersReadyBeforeOpened)
{
    ProjectTest::RecordingListener listener;
    project->addListener(&listener);
    connectAndOpen();
    const auto names = listener.names();
    const auto ready = std::find(names.begin(), names.end(), "buffersReady");
    const auto opened = std::find(names.begin(), names.end(), "opened");
    ASSERT_NE(ready, names.end());
    ASSERT_NE(opened, names.end());
    EXPECT_LT(ready, opened);
    EXPECT_TRUE(project->getFileName().empty()); // no dialog was shown
    EXPECT_EQ(project->getPath(), picturePath);
    project->removeListener(&listener);
}

TEST_F(ImageProjectGLTest, Open_IsOpenOnlyOnceItHasEndedAndAnEditMeanwhileReachesThePicture)
{
    // Between any two steps of the open, where the window's events run, the
    // project says it is opening and nothing takes the picture for open; an
    // edit arriving there (a queued slider event) is kept and reaches the
    // picture once its buffers are attached.
    project->setPreviewController(controller);
    project->setOperatorNetwork(network);
    ASSERT_TRUE(project->startOpen(picturePath.c_str(), false, false));
    int between = 0;
    bool openMeanwhile = false;
    const GUI::ImageOpen::State end = ProjectTest::stepOpen(*project, [&] {
        ++between;
        openMeanwhile = openMeanwhile || project->isImageOpen() || !project->isOpening();
        colour.setBrightness(0.01f * float(between));
        controller->recalculateEventOccurred();
    });
    EXPECT_EQ(end, GUI::ImageOpen::State::OPENED);
    EXPECT_GE(between, 2) << "the read picture is installed, prepared and completed in steps of their own";
    EXPECT_FALSE(openMeanwhile);
    EXPECT_TRUE(project->isImageOpen());
    EXPECT_FALSE(project->isOpening());

    const Eigen::Matrix4f m = colour.getTransform();
    auto saved = saveAndLoad("edited.png");
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 6; ++x) {
            const Pixel in = original(x, y);
            const Eigen::Vector4f v(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, 1.0f);
            const Eigen::Vector4f out = m * v;
            Pixel expected{};
            for (int c = 0; c < 3; ++c)
                expected[c] = int(std::lround(std::clamp(out[c], 0.0f, 1.0f) * 255.0f));
            expectPixel(*saved, x, y, expected, 1);
        }
}

TEST_F(ImageProjectGLTest, Cancel_AtEveryStageAfterTheReadingLeavesNothingOfThePicture)
{
    // Esc once the output's tiles are made for the picture read, or while
    // its whole preview is made in pieces: the project holds nothing
    // of it afterwards, the preview controller has no image, and the
    // windows hear that it is gone. The listener asks for the preview as the
    // main window does once the buffers are ready.
    using Stage = GUI::ImageOpen::Stage;
    struct PreviewAsker : ProjectTest::RecordingListener
    {
        std::shared_ptr<GUI::ImagePreviewController> controller;
        void imageBuffersReady(GUI::ImageProject* p) override
        {
            RecordingListener::imageBuffersReady(p);
            controller->recalculateEventOccurred();
        }
    } listener;
    listener.controller = controller;
    project->addListener(&listener);
    struct Unlisten
    {
        GUI::ImageProject& project;
        ProjectTest::RecordingListener& listener;
        ~Unlisten() { project.removeListener(&listener); }
    } unlisten{*project, listener};
    project->setPreviewController(controller);
    project->setOperatorNetwork(network);
    struct Row
    {
        const char* name;
        /// Whether the open has come far enough.
        std::function<bool(Stage)> reached;
    };
    const Row rows[] = {
        // The step that installs the picture makes its output's tiles; the
        // picture is not the image yet.
        {"the picture read, its output's tiles made", [](Stage stage) { return stage != Stage::Reading; }},
        {"its whole preview being made", [](Stage stage) { return stage == Stage::Finishing; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(project->startOpen(picturePath.c_str(), false, false));
        GUI::ImageOpen& opening = project->getOpen();
        while (!row.reached(opening.getStage())) {
            ASSERT_EQ(opening.step(), GUI::ImageOpen::State::RUNNING);
            // The open's readers tell no one when work is ready; the window
            // looks again at its timer's next tick.
            if (!opening.hasWorkNow())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        listener.heard.clear();
        opening.cancel();
        EXPECT_EQ(opening.step(), GUI::ImageOpen::State::CANCELLED);
        EXPECT_FALSE(project->isImageOpen());
        EXPECT_FALSE(project->isOpening());
        EXPECT_EQ(project->getSourceImage(), nullptr);
        EXPECT_EQ(project->getSourceImageGPU(), nullptr);
        EXPECT_EQ(project->getOutputImage(), nullptr);
        EXPECT_EQ(controller->getAttachedInputCount(), 0u);
        EXPECT_EQ(controller->getAttachedOutputCount(), 0u);
        EXPECT_FALSE(controller->isWholeRunInPieces());
        const auto names = listener.names();
        EXPECT_NE(std::find(names.begin(), names.end(), "closed"), names.end());
        EXPECT_EQ(std::find(names.begin(), names.end(), "opened"), names.end());
        EXPECT_TRUE(project->getPath().empty());
    }
    // And the next open of the same file opens it whole.
    EXPECT_TRUE(ProjectTest::openFile(*project, picturePath));
    EXPECT_TRUE(project->isImageOpen());
}

TEST_F(ImageProjectGLTest, OpenDuringAnOpen_CancelledInTheDialogKeepsTheOpenUnderWay)
{
    // File > Open while a picture is being opened, and Cancel in the file
    // dialog: the open under way goes on and opens its picture; a file chosen
    // instead replaces it.
    struct Row
    {
        const char* name;
        std::string chosen;
        std::string opened;
    };
    const std::string other = (folder / "other.png").string();
    CodedImages::writeFile(*CodedImages::makePicture(3, 2, original)->saveToMemory(FIF_PNG, 0), other);
    const Row rows[] = {
        {"Cancel", "", picturePath},
        {"another file", other, other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(project->startOpen(picturePath.c_str(), false, false));
        ASSERT_EQ(project->getOpen().step(), GUI::ImageOpen::State::RUNNING);
        prompt->openChoices.push_back(row.chosen);
        EXPECT_EQ(project->startOpen(nullptr, false, false), !row.chosen.empty());
        EXPECT_TRUE(project->isOpening());
        EXPECT_EQ(ProjectTest::stepOpen(*project), GUI::ImageOpen::State::OPENED);
        EXPECT_TRUE(project->isImageOpen());
        EXPECT_EQ(project->getPath(), row.opened);
        EXPECT_FALSE(project->getOpen().takeError());
        project->close(true);
    }
}

TEST_F(ImageProjectGLTest, LateConnection_SendsOnlyBuffersReady)
{
    ProjectTest::RecordingListener listener;
    ASSERT_TRUE(ProjectTest::openFile(*project, picturePath.c_str()));
    project->addListener(&listener);
    listener.heard.clear();
    project->setPreviewController(controller);
    project->setOperatorNetwork(network);
    EXPECT_EQ(listener.names(), (std::vector<std::string>{"buffersReady"}));
    project->removeListener(&listener);
}

TEST_F(ImageProjectGLTest, RenderAtScale_RestoresTheProjectScale)
{
    connectAndOpen();
    project->setScale(false, true, 0.25);
    auto full = project->renderFullImageAtScale(1.0);
    EXPECT_EQ(full->getWidth(), 6u);
    EXPECT_EQ(full->getHeight(), 4u);
    EXPECT_EQ(project->getScale(), 0.25);
}

TEST_F(ImageProjectGLTest, FailedLoad_LeavesNoImageAndNamesTheFile)
{
    connectAndOpen();
    const std::string broken = (folder / "broken.png").string();
    std::ofstream(broken) << "not a picture";
    try {
        ProjectTest::openFile(*project, broken.c_str());
        ADD_FAILURE() << "no exception";
    } catch (const FileLoadException& e) {
        EXPECT_NE(e.getDetails().find("broken.png"), std::string::npos) << e.getDetails();
    }
    EXPECT_FALSE(project->isImageOpen());

    // A missing file and a cancelled dialog: nothing opened, no exception.
    prompt->openChoices.push_back("");
    EXPECT_FALSE(ProjectTest::openFile(*project, (folder / "missing.png").string().c_str()));
    ASSERT_EQ(prompt->openDialogStarts.size(), 1u);
    EXPECT_EQ(prompt->openDialogStarts[0], (folder / "missing.png").string());
}

} // namespace

TEST_F(ImageProjectGLTest, JPEGOpenAndSave_KeepTheGeneralLoadersPixelsAndEncodersBytes)
{
    // A JPEG opened through the project, saved unchanged, cropped, and as
    // PNG: the bytes and pixels the general loader and encoder give.
    const std::string jpegPath = (folder / "photo.jpg").string();
    auto coded = CodedImages::makePicture(70, 45, [](unsigned x, unsigned y) {
        return Pixel{int((x * 7 + y * 3) % 256), int((x * 2 + y * 11) % 256), int((x * y) % 256), 255};
    });
    CodedImages::writeFile(*coded->saveToMemory(FIF_JPEG, 95), jpegPath);
    project->setPreviewController(controller);
    project->setOperatorNetwork(network);
    ASSERT_TRUE(ProjectTest::openFile(*project, jpegPath.c_str()));
    ImageCPU loaded(jpegPath);

    // The source stays in main memory too (probes read it there), with the
    // general loader's pixels.
    auto source = project->getSourceImage();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->getLocation(), ProcessingEngine::IL_CPU);
    ImageCPU sourcePixels(70, 45, loaded.getPixelFormat(), loaded.getPixelElementType(), nullptr);
    sourcePixels.copy(*source);
    for (unsigned y = 0; y < 45; ++y)
        for (unsigned x = 0; x < 70; ++x)
            expectPixel(sourcePixels, x, y, readPixel(loaded, x, y), 0);

    const std::string whole = (folder / "whole.jpg").string();
    prompt->saveChoices.push_back({whole, GUI::ImageSaveFormats::kJPEGIndex});
    ASSERT_TRUE(project->save(true));
    EXPECT_EQ(CodedImages::bytesOfFile(whole), CodedImages::bytesOf(*loaded.saveToMemory(FIF_JPEG, 0)));

    project->fitCropRegion(true, true, 5, 7, 40, 30);
    const std::string cropped = (folder / "cropped.jpg").string();
    prompt->saveChoices.push_back({cropped, GUI::ImageSaveFormats::kJPEGIndex});
    ASSERT_TRUE(project->save(true));
    ImageCPU region(40, 30, loaded.getPixelFormat(), loaded.getPixelElementType(), nullptr);
    region.copyRegionFromImageCPU(loaded, 5, 7, 40, 30, 0, 0);
    EXPECT_EQ(CodedImages::bytesOfFile(cropped), CodedImages::bytesOf(*region.saveToMemory(FIF_JPEG, 0)));

    project->fitCropRegion(true, true, 0, 0, -1, -1);
    auto png = saveAndLoad("photo.png");
    ASSERT_EQ(png->getWidth(), 70u);
    ASSERT_EQ(png->getHeight(), 45u);
    for (unsigned y = 0; y < 45; ++y)
        for (unsigned x = 0; x < 70; ++x)
            expectPixel(*png, x, y, readPixel(loaded, x, y), 0);
    EXPECT_TRUE(prompt->errors.empty());
}

namespace
{
/// Counts the controller's runs: it tells its listeners once per run.
struct RunCounter : GUI::IPCPreviewUpdateListener
{
    int runs = 0;
    void previewUpdated(int, int, int, int, int) override { ++runs; }
};

TEST_F(ImageProjectGLTest, JPEGSave_RunsTheFilterOnlyAfterAChangeAndNeverSavesStalePixels)
{
    RunCounter counter;
    controller->addPreviewUpdateListener(&counter);
    connectAndOpen();
    controller->processFullImage();
    // The general road after an explicit run: the output read back whole
    // and encoded by saveToMemory.
    const auto freshBytes = [&] {
        controller->processFullImage();
        auto flat = std::dynamic_pointer_cast<ImageCPU>(project->renderImage(ImageProject::RK_CPU, false));
        return CodedImages::bytesOf(*flat->saveToMemory(FIF_JPEG, 0));
    };
    const auto save = [&](const char* name) {
        const std::string target = (folder / name).string();
        prompt->saveChoices.push_back({target, GUI::ImageSaveFormats::kJPEGIndex});
        EXPECT_TRUE(project->save(true));
        return CodedImages::bytesOfFile(target);
    };

    // The output is current: the save reads it as it is.
    int runs = counter.runs;
    const std::vector<std::uint8_t> unchanged = save("unchanged.jpg");
    EXPECT_EQ(counter.runs, runs);
    EXPECT_EQ(unchanged, freshBytes());

    // An adjustment nobody processed yet: the save runs the filter first.
    colour.setSaturation(0.3f);
    colour.setBrightness(0.1f);
    runs = counter.runs;
    const std::vector<std::uint8_t> adjusted = save("adjusted.jpg");
    EXPECT_EQ(counter.runs, runs + 1);
    EXPECT_NE(adjusted, unchanged);
    EXPECT_EQ(adjusted, freshBytes());

    // Saved again without a change: no further run, the same file.
    runs = counter.runs;
    EXPECT_EQ(save("again.jpg"), adjusted);
    EXPECT_EQ(counter.runs, runs);
    EXPECT_TRUE(prompt->errors.empty());
    controller->removePreviewUpdateListener(&counter);
}
} // namespace
