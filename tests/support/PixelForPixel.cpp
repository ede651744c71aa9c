/*
 * Makes noise pictures and compares a screenshot with such a picture enlarged by a whole factor.
 * The comparison tries the 25 corners within two pixels of the hint, counts the wrong screen
 * pixels at each and keeps the corner with the fewest. The answer is a text for a test's failure
 * message, and an empty one means a match.
 */
#include "support/PixelForPixel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace GUITest
{

wxImage noisePicture(int width, int height)
{
    wxImage picture(width, height);
    unsigned char* data = picture.GetData();
    // The seed depends on the size alone, so a size gives the same picture in each run: 3 x 2 adds
    // 3 * 7919 + 2 = 23759 to the constant.
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(width * 7919 + height);
    for (long i = 0; i < long(width) * height * 3; ++i) {
        // A xorshift step; the top byte of the 32-bit state becomes the next colour component.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        data[i] = static_cast<unsigned char>(state >> 24);
    }
    return picture;
}

std::string pixelForPixel(const wxImage& shot, const wxImage& picture, int scale, wxPoint hint)
{
    const int sw = shot.GetWidth();
    const int sh = shot.GetHeight();
    const int pw = picture.GetWidth();
    const int ph = picture.GetHeight();
    const unsigned char* screen = shot.GetData();
    const unsigned char* pixels = picture.GetData();
    long bestWrong = -1;
    long bestCompared = 0;
    wxPoint bestCorner;
    wxPoint firstWrong;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const wxPoint corner = hint + wxPoint(dx, dy);
            long wrong = 0;
            long compared = 0;
            wxPoint first(-1, -1);
            // The picture may reach past the screenshot's edges, so just the part on screen is
            // compared. `compared` can therefore differ from one corner to the next.
            for (int y = std::max(0, corner.y); y < std::min(sh, corner.y + ph * scale); ++y)
                for (int x = std::max(0, corner.x); x < std::min(sw, corner.x + pw * scale); ++x) {
                    const unsigned char* seen = screen + 3 * (long(y) * sw + x);
                    // Whole-number division maps a square of screen pixels to one picture pixel:
                    // at scale 2 with the corner at x = 10, screen columns 12 and 13 both give
                    // picture column 1.
                    const unsigned char* want =
                        pixels + 3 * (long((y - corner.y) / scale) * pw + (x - corner.x) / scale);
                    ++compared;
                    if (std::abs(seen[0] - want[0]) > 1 || std::abs(seen[1] - want[1]) > 1 ||
                        std::abs(seen[2] - want[2]) > 1) {
                        if (wrong++ == 0)
                            first = wxPoint(x, y);
                    }
                }
            // -1 means that no corner has been tried yet. On a tie the earlier corner stays.
            if (bestWrong < 0 || wrong < bestWrong) {
                bestWrong = wrong;
                bestCompared = compared;
                bestCorner = corner;
                firstWrong = first;
            }
        }
    std::ostringstream out;
    // Tested before the wrong pixels, because a corner with little or nothing on screen has few or
    // none wrong and would otherwise pass. A 99 x 100 area, 9900 pixels, is too small.
    if (bestCompared < 10000) {
        out << "only " << bestCompared << " screen pixels of the picture to compare";
    } else if (bestWrong > 0) {
        const unsigned char* seen = screen + 3 * (long(firstWrong.y) * sw + firstWrong.x);
        const unsigned char* want =
            pixels + 3 * (long((firstWrong.y - bestCorner.y) / scale) * pw + (firstWrong.x - bestCorner.x) / scale);
        out << bestWrong << " of " << bestCompared << " screen pixels differ from the picture's with its corner at "
            << bestCorner.x << ", " << bestCorner.y << " (the view puts it at " << hint.x << ", " << hint.y
            << "); the first at " << firstWrong.x << ", " << firstWrong.y << ": " << int(seen[0]) << "," << int(seen[1])
            << "," << int(seen[2]) << " for " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
    }
    return out.str();
}

} // namespace GUITest
