#pragma once

// What the geometry tool tests share: a pointer platform that reads the
// cursor files only as far as telling that they exist, the folder that holds
// them, and a view that records the rotations it is asked for.

#include "GUI/geometry/RotationViewTarget.h"
#include "GUI/gestures/GEMousePointer.h"
#include "foundation/FileLoadException.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace GeometryTest
{

/// A pointer made by the test platform: the path it came from.
class PathPointer : public GUI::GEMousePointerPD
{
public:
    explicit PathPointer(std::string path) : path(std::move(path)) {}
    std::string path;
};

/// Stock pointers without a picture; file pointers keep their path and are
/// refused, as the toolkit form refuses them, when the file cannot be opened.
class PathPointerPlatform : public GUI::GEMousePointerPlatform
{
public:
    std::unique_ptr<GUI::GEMousePointerPD> makeStock(int type) override
    {
        return std::make_unique<PathPointer>("stock " + std::to_string(type));
    }
    std::unique_ptr<GUI::GEMousePointerPD> loadFile(const std::string& path) override
    {
        if (!std::ifstream(path).good())
            throw FileLoadException(FileLoadException::NOT_FOUND, path);
        return std::make_unique<PathPointer>(path);
    }
    std::unique_ptr<GUI::GEMousePointerPD> rotate(const GUI::GEMousePointerPD&, double) override { return nullptr; }
};

/// Installs the test platform once per program.
inline void installPathPointerPlatform()
{
    static PathPointerPlatform platform;
    if (!GUI::GEMousePointer::getPlatform())
        GUI::GEMousePointer::setPlatform(&platform);
}

/// The repository, where "images/cursors" lies: WX_LUMARET_DATA_DIR when set,
/// else the working folder (the tests run in the source folder).
inline std::string dataFolder()
{
    const char* dir = std::getenv("WX_LUMARET_DATA_DIR");
    return dir && *dir ? std::string(dir) : std::string(".");
}

/// The file name (after the last '/') a pointer was read from; "stock N"
/// for stock pointers; "" for none.
inline std::string pointerName(const std::shared_ptr<GUI::GEMousePointer>& pointer)
{
    if (!pointer)
        return "";
    auto* part = dynamic_cast<PathPointer*>(pointer->getPlatformPart());
    if (!part)
        return "?";
    return part->path.substr(part->path.find_last_of('/') + 1);
}

/// Records every rotation the tool asks of the view.
class RecordingView : public GUI::RotationViewTarget
{
public:
    struct Call
    {
        bool final;
        double angle, x, y;
    };
    void setViewRotation(bool final, double angle, double x, double y) override
    {
        calls.push_back({final, angle, x, y});
    }
    std::vector<Call> calls;
};

} // namespace GeometryTest
