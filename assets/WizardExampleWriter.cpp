// Writes the image wizard's example pictures: one scene (rendered from
// svg/wizard/scene.svg) with each fault the wizard corrects applied through
// the colour adjustment controller's own 4 x 4 transform, the same one the
// program's colour filter applies to a photograph.
// Usage: wizard_example_writer <scene.png> <output folder>
#include "engine/colour/ColourAdjustController.h"

#include <FreeImage.h>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace
{

// FreeImage allocates the bitmaps, so they must go back through FreeImage_Unload; unique_ptr's
// default delete would not match.
struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// One picture to write: the name added to the output folder, and the settings that produce the
// fault when applied to a controller.
struct Fault
{
    const char* file;
    std::function<void(ProcessingEngine::ColourAdjustController&)> apply;
};

std::uint8_t toByte(float value)
{
    // Clamping comes before the cast because the matrix can push a channel outside 0 to 1: 1.2
    // becomes 255, whereas unclamped it would give 306 and wrap to 50. In range, 0.5 gives 127.5
    // and rounds to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Expects a scene of 32 bits per pixel, which it leaves unchanged so that the next fault starts
// from the same pixels. Returns false only when saving fails.
bool writeWithFault(FIBITMAP* scene, const Fault& fault, const std::string& folder)
{
    // A new controller for each picture keeps one fault's settings out of the next.
    ProcessingEngine::ColourAdjustController controller;
    fault.apply(controller);
    const Eigen::Matrix4f transform = controller.getTransform();

    const unsigned width = FreeImage_GetWidth(scene);
    const unsigned height = FreeImage_GetHeight(scene);
    Bitmap out(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32));
    double red = 0.0;
    double blue = 0.0;
    for (unsigned y = 0; y < height; ++y) {
        // Both bitmaps count rows from the same edge, so using one y for both keeps the picture
        // upright.
        const BYTE* in = FreeImage_GetScanLine(scene, static_cast<int>(y));
        BYTE* line = FreeImage_GetScanLine(out.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) {
            const BYTE* p = in + 4 * x;
            // The fourth component is 1 so that the matrix's last column can add a constant to
            // each channel.
            const Eigen::Vector4f rgb(p[FI_RGBA_RED] / 255.0f, p[FI_RGBA_GREEN] / 255.0f, p[FI_RGBA_BLUE] / 255.0f,
                                      1.0f);
            const Eigen::Vector4f result = transform * rgb;
            BYTE* q = line + 4 * x;
            q[FI_RGBA_RED] = toByte(result[0]);
            q[FI_RGBA_GREEN] = toByte(result[1]);
            q[FI_RGBA_BLUE] = toByte(result[2]);
            // Transparency comes straight from the scene; the fourth component of the result is
            // dropped.
            q[FI_RGBA_ALPHA] = p[FI_RGBA_ALPHA];
            // Sums the stored bytes, after clamping and rounding, so the printed means describe
            // the file itself.
            red += q[FI_RGBA_RED];
            blue += q[FI_RGBA_BLUE];
        }
    }
    const std::string path = folder + "/" + fault.file;
    if (!FreeImage_Save(FIF_PNG, out.get(), path.c_str(), PNG_Z_BEST_COMPRESSION)) {
        std::fprintf(stderr, "wizard_example_writer: cannot write %s\n", path.c_str());
        return false;
    }
    // Widening before multiplying keeps the pixel count from overflowing unsigned arithmetic.
    const double pixels = static_cast<double>(width) * height;
    std::printf("%s: mean red %.0f, mean blue %.0f\n", fault.file, red / pixels, blue / pixels);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wizard_example_writer <scene.png> <output folder>\n");
        return 2;
    }
    FreeImage_Initialise();
    Bitmap loaded(FreeImage_Load(FIF_PNG, argv[1], 0));
    if (!loaded) {
        std::fprintf(stderr, "wizard_example_writer: cannot read %s\n", argv[1]);
        return 1;
    }
    // The pixel loop steps 4 bytes at a time; in a 24-bit scene the second pixel would start at
    // byte 3 instead.
    Bitmap scene(FreeImage_ConvertTo32Bits(loaded.get()));

    using Controller = ProcessingEngine::ColourAdjustController;
    const Fault faults[] = {
        {"too_dark_image.png", [](Controller& c) { c.setExposure(0.4f); }},
        {"too_bright_image.png", [](Controller& c) { c.setBrightness(0.35f); }},
        {"faded_image.png",
         [](Controller& c) {
             c.setContrast(0.45f);
             c.setBrightness(0.12f);
         }},
        {"too_red_image.png", [](Controller& c) { c.setColourTemperatures(6500.0f, 3200.0f); }},
        {"too_blue_image.png", [](Controller& c) { c.setColourTemperatures(6500.0f, 14000.0f); }},
        {"tinted_image.png",
         [](Controller& c) {
             c.setColourTemperatures(6500.0f, 3600.0f);
             c.setHue(2.2f);
         }},
        {"dull_image.png", [](Controller& c) { c.setSaturation(0.3f); }},
        {"supersaturated_image.png", [](Controller& c) { c.setSaturation(2.4f); }},
        {"not_sure_image.png",
         [](Controller& c) {
             c.setColourTemperatures(6500.0f, 4500.0f);
             c.setSaturation(0.6f);
             c.setExposure(0.75f);
         }},
    };
    int failures = 0;
    // A failed picture is counted and the rest are still written; any failure makes the exit code
    // 1.
    for (const Fault& fault : faults)
        if (!writeWithFault(scene.get(), fault, argv[2]))
            ++failures;
    FreeImage_DeInitialise();
    return failures == 0 ? 0 : 1;
}
