/*
 * Builds mouse pointers on top of a toolkit platform that is installed at run time. The platform
 * is one shared global: the constructors and the rotation ask it for the platform part, and stock
 * pointers are cached by type. A stock pointer made before the platform is installed has no part
 * until getPlatformPart makes it, while a file pointer needs the platform first.
 */
#include "GUI/gestures/GEMousePointer.h"

#include "foundation/Exception.h"

#include <array>

namespace GUI
{

namespace
{

GEMousePointerPlatform* installedPlatform = nullptr;

constexpr int kPointerTypes = 28;

void checkType(int type)
{
    if (type < 1 || type > kPointerTypes)
        throw Exception(ET_INVALID_PARAMETERS, "Invalid mouse pointer type");
}

std::array<std::shared_ptr<GEMousePointer>, kPointerTypes>& stockCache()
{
    static std::array<std::shared_ptr<GEMousePointer>, kPointerTypes> cache;
    return cache;
}

} // namespace

GEMousePointer::GEMousePointer(int type) : type(type)
{
    checkType(type);
    if (installedPlatform)
        platformPart = installedPlatform->makeStock(type);
}

GEMousePointer::GEMousePointer(const std::string& path)
{
    if (!installedPlatform)
        throw Exception(ET_UNKNOWN, "No toolkit to load a mouse pointer file in GUI::GEMousePointer::GEMousePointer");
    platformPart = installedPlatform->loadFile(path);
}

GEMousePointer::GEMousePointer(std::unique_ptr<GEMousePointerPD> platformPart) : platformPart(std::move(platformPart))
{}

GEMousePointer::~GEMousePointer() = default;

std::shared_ptr<GEMousePointer> GEMousePointer::getStockPointer(int type)
{
    checkType(type);
    // Types start at 1 and slots at 0, so type 5 uses slot 4. The check above has to come first,
    // as type 0 would index outside the array.
    std::shared_ptr<GEMousePointer>& slot = stockCache()[static_cast<size_t>(type - 1)];
    if (!slot)
        slot = std::make_shared<GEMousePointer>(type);
    if (!slot)
        throw Exception(ET_UNKNOWN, "Could not allocate a mouse pointer object");
    return slot;
}

std::shared_ptr<GEMousePointer> GEMousePointer::createRotatedPointer(const std::shared_ptr<GEMousePointer>& pointer,
                                                                     double angle)
{
    if (!pointer || !installedPlatform)
        return nullptr;
    GEMousePointerPD* part = pointer->getPlatformPart();
    if (!part)
        return nullptr;
    std::unique_ptr<GEMousePointerPD> rotated = installedPlatform->rotate(*part, angle);
    if (!rotated)
        return nullptr;
    // The copy keeps type 0, so getPlatformPart never tries to give it a stock cursor.
    return std::make_shared<GEMousePointer>(std::move(rotated));
}

void GEMousePointer::setPlatform(GEMousePointerPlatform* platform)
{
    installedPlatform = platform;
}

GEMousePointerPlatform* GEMousePointer::getPlatform()
{
    return installedPlatform;
}

GEMousePointerPD* GEMousePointer::getPlatformPart()
{
    // A part is made only while it is missing, so installing another platform later does not
    // replace parts that already exist.
    if (!platformPart && type != 0 && installedPlatform)
        platformPart = installedPlatform->makeStock(type);
    return platformPart.get();
}

} // namespace GUI
