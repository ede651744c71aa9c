// A phone's portrait photograph (stored lying on its side, its Exif
// orientation 6) opened as the command line opens it, through the first look
// and the JPEG band road: the window shows it upright, the picture's size is
// the upright one, and File > Save As writes it upright with no orientation
// left to apply, so that every other program shows it the same way. A TIFF
// read by the image decoder is shown upright the same way.
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageProject.h"
#include "app/LumaretWindow.h"
#include "foundation/ImageOrientation.h"
#include "foundation/JPEGEntropyCounter.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"
#include "support/OrientedPicture.h"

#include <FreeImage.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace Picture = TestSupport::OrientedPicture;
using ProcessingEngine::ImageOrientation;

/// The side of the picture's blocks: 300 x 200 pixels upright.
constexpr unsigned kBlock = 100;

bool near(const wxColour& colour, const Picture::Colour& want, int tolerance)
{
    return std::abs(colour.Red() - want.red) <= tolerance && std::abs(colour.Green() - want.green) <= tolerance &&
           std::abs(colour.Blue() - want.blue) <= tolerance;
}

/// Where each block's colour shows in `shot`: the mean position of the
/// pixels of that colour (x, y), and how many there are.
struct Spot
{
    double x = 0, y = 0;
    long count = 0;
};

std::vector<std::vector<Spot>> blockSpots(const wxImage& shot)
{
    std::vector<std::vector<Spot>> spots(2, std::vector<Spot>(3));
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x) {
            const wxColour c(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
            for (unsigned by = 0; by < 2; ++by)
                for (unsigned bx = 0; bx < 3; ++bx)
                    if (near(c, Picture::kBlocks[by][bx], 12)) {
                        Spot& spot = spots[by][bx];
                        spot.x += x;
                        spot.y += y;
                        ++spot.count;
                    }
        }
    for (auto& row : spots)
        for (Spot& spot : row)
            if (spot.count > 0) {
                spot.x /= spot.count;
                spot.y /= spot.count;
            }
    return spots;
}

/// Expects `shot` to show the six blocks upright, each in at least `least`
/// pixels: red, green and blue left to right along the top, yellow, white
/// and magenta below them, as far apart side by side as above each other.
void expectUprightBlocks(const wxImage& shot, long least)
{
    ASSERT_TRUE(shot.IsOk());
    const std::vector<std::vector<Spot>> spots = blockSpots(shot);
    for (unsigned by = 0; by < 2; ++by)
        for (unsigned bx = 0; bx < 3; ++bx)
            ASSERT_GE(spots[by][bx].count, least) << "block " << bx << ", " << by << " is not on screen";
    for (unsigned by = 0; by < 2; ++by)
        for (unsigned bx = 0; bx < 2; ++bx) {
            EXPECT_LT(spots[by][bx].x, spots[by][bx + 1].x) << "block " << bx << ", " << by;
            EXPECT_NEAR(spots[by][bx].y, spots[by][bx + 1].y, 2.0) << "block " << bx << ", " << by;
        }
    for (unsigned bx = 0; bx < 3; ++bx) {
        EXPECT_LT(spots[0][bx].y, spots[1][bx].y) << "block column " << bx;
        EXPECT_NEAR(spots[0][bx].x, spots[1][bx].x, 2.0) << "block column " << bx;
    }
    // Square blocks: the picture is drawn neither squeezed nor in its stored
    // shape.
    EXPECT_NEAR(spots[0][1].x - spots[0][0].x, spots[1][0].y - spots[0][0].y, 3.0);
}

std::vector<std::uint8_t> orientationFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WindowOrientationFixture : public TestSupport::MainWindowFixture
{};

TEST_F(WindowOrientationFixture, APortraitPhotographIsShownAndSavedUpright)
{
    const std::vector<std::uint8_t> file = Picture::jpeg(6, false, kBlock);
    const wxString path = wxFileName::CreateTempFileName("lumaret-portrait") + ".jpg";
    std::ofstream(path.utf8_string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    openWindowWithPhoto(path);
    dismissWizard();

    // The picture, its geometry included, is the upright one.
    unsigned width = 0, height = 0;
    window->getProject()->getOutputSize(&width, &height);
    EXPECT_EQ(width, 3 * kBlock);
    EXPECT_EQ(height, 2 * kBlock);

    // What the screen shows: the six blocks upright.
    const wxImage shot = GUITest::screenshot(window->getDisplayPanel()->getCanvas());
    expectUprightBlocks(shot, 100);
    GUITest::saveScreenshot(shot, "orientation-portrait");

    // Saved as JPEG and as TIFF: stored upright, with no orientation that
    // another program would apply again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_TIFF))
        wxImage::AddHandler(new wxTIFFHandler);
    for (const char* extension : {".jpg", ".tif"}) {
        SCOPED_TRACE(extension);
        const wxString saved = wxFileName::CreateTempFileName("lumaret-saved") + extension;
        prompt->savePath = saved.utf8_string();
        wxCommandEvent saveAs(wxEVT_MENU, wxID_SAVEAS);
        window->ProcessWindowEvent(saveAs);
        const std::vector<std::uint8_t> bytes = orientationFileBytes(saved.utf8_string());
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(ImageOrientation::ofFile(extension[1] == 'j' ? FIF_JPEG : FIF_TIFF,
                                             ProcessingEngine::JPEGEntropyCounter::readerOf(bytes.data(), bytes.size()),
                                             bytes.size())
                        .isUpright());
        // wxWidgets reads the rows as stored.
        const wxImage stored(saved, extension[1] == 'j' ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_TIFF);
        ASSERT_TRUE(stored.IsOk());
        ASSERT_EQ(stored.GetWidth(), static_cast<int>(3 * kBlock));
        ASSERT_EQ(stored.GetHeight(), static_cast<int>(2 * kBlock));
        for (unsigned by = 0; by < 2; ++by)
            for (unsigned bx = 0; bx < 3; ++bx) {
                const int x = static_cast<int>(bx * kBlock + kBlock / 2),
                          y = static_cast<int>(by * kBlock + kBlock / 2);
                const wxColour c(stored.GetRed(x, y), stored.GetGreen(x, y), stored.GetBlue(x, y));
                EXPECT_TRUE(near(c, Picture::kBlocks[by][bx], 8)) << "block " << bx << ", " << by;
            }
        wxRemoveFile(saved);
    }
    EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
}

// A TIFF stored lying on its side (orientation 6), read by the image
// decoder, is shown upright too.
TEST_F(WindowOrientationFixture, ATIFFTurnedByItsOrientationIsShownUpright)
{
    // The fixture, copied: the window's photograph goes at the end.
    const std::vector<std::uint8_t> file = orientationFileBytes("fuzz/seeds/image-file/orientation-6.tif");
    ASSERT_FALSE(file.empty());
    const wxString path = wxFileName::CreateTempFileName("lumaret-portrait") + ".tif";
    std::ofstream(path.utf8_string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    openWindowWithPhoto(path);
    dismissWizard();
    unsigned width = 0, height = 0;
    window->getProject()->getOutputSize(&width, &height);
    EXPECT_EQ(width, Picture::kWidth);
    EXPECT_EQ(height, Picture::kHeight);
    // Drawn at 1:1, each block's inside (6 x 6 pixels at least) in its colour.
    expectUprightBlocks(GUITest::screenshot(window->getDisplayPanel()->getCanvas()), 30);
    EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
}

} // namespace
