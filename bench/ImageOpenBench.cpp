// Opening small pictures through the general loader (ImageCPU from a path,
// which decodes in a process of its own): how long one open takes, and
// whether that grows with the opening program's resident size.
//
// A plain timed program that prints its figures; built against another tree
// as well, it measures that tree's loader the same way:
//   ImageOpenBench make FOLDER                 writes open-1x1.png and
//                                              open-640x480.jpg there
//   ImageOpenBench open PICTURE OPENS [MIB [PAUSE]]
//                                              opens PICTURE OPENS times (after
//                                              one unmeasured open), first
//                                              making MIB mebibytes resident,
//                                              PAUSE ms apart (as a person opens
//                                              files; 0: back to back); prints
//                                              median, min and max ms
#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

int make(const std::string& folder)
{
    FIBITMAP* dot = FreeImage_Allocate(1, 1, 24);
    FIBITMAP* picture = FreeImage_Allocate(640, 480, 24);
    for (unsigned y = 0; y < 480; ++y) {
        BYTE* row = FreeImage_GetScanLine(picture, static_cast<int>(y));
        for (unsigned x = 0; x < 640; ++x) {
            row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x);
            row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y);
            row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>((x ^ y) * 3);
        }
    }
    const bool ok = FreeImage_Save(FIF_PNG, dot, (folder + "/open-1x1.png").c_str(), 0) &&
                    FreeImage_Save(FIF_JPEG, picture, (folder + "/open-640x480.jpg").c_str(), JPEG_QUALITYGOOD);
    FreeImage_Unload(dot);
    FreeImage_Unload(picture);
    return ok ? 0 : 1;
}

int open(const std::string& path, int opens, std::size_t residentMiB, int pauseMs)
{
    // Memory the program holds, every page touched.
    std::vector<char> ballast(residentMiB << 20);
    for (std::size_t i = 0; i < ballast.size(); i += 4096)
        ballast[i] = static_cast<char>(i);
    std::vector<double> ms;
    for (int i = 0; i <= opens; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const auto start = Clock::now();
        try {
            ProcessingEngine::ImageCPU image(path);
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s: %s %s\n", path.c_str(), e.getTitle().c_str(), e.getDetails().c_str());
            return 1;
        }
        if (i > 0)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::printf("%-18s %5zu MiB resident, %4d ms apart: median %7.2f ms  min %7.2f  max %7.2f  (%d opens)\n",
                name.c_str(), residentMiB, pauseMs, ms[ms.size() / 2], ms.front(), ms.back(), opens);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "make") == 0)
        return make(argv[2]);
    if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "open") == 0)
        return open(argv[2], std::max(1, std::atoi(argv[3])),
                    argc >= 5 ? static_cast<std::size_t>(std::atol(argv[4])) : 0, argc == 6 ? std::atoi(argv[5]) : 0);
    std::fprintf(stderr, "usage: %s make FOLDER | open PICTURE OPENS [RESIDENT_MIB [PAUSE_MS]]\n", argv[0]);
    return 2;
}
