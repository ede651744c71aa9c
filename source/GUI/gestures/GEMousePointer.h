#pragma once

#include <memory>
#include <string>

namespace GUI
{

/// The toolkit's part of a mouse pointer (its cursor object). Made by the
/// installed `GEMousePointerPlatform`.
class GEMousePointerPD
{
public:
    virtual ~GEMousePointerPD() = default;
};

/// What the toolkit form supplies to make pointers: stock cursors, cursors
/// read from files and rotated copies. Installed once by the toolkit library
/// (`GestureEngineWxWidgets` does it); without one, stock pointers exist
/// without a platform part and file pointers cannot be made.
class GEMousePointerPlatform
{
public:
    virtual ~GEMousePointerPlatform() = default;
    /// The stock cursor of a pointer type 1..28.
    virtual std::unique_ptr<GEMousePointerPD> makeStock(int type) = 0;
    /// Reads a cursor file; throws `FileLoadException` (code 0 "File not
    /// found" when it cannot be opened, otherwise code 1 "File format not
    /// recognized"; the path as details).
    virtual std::unique_ptr<GEMousePointerPD> loadFile(const std::string& path) = 0;
    /// The pointer's image turned by angle radians about its hot spot; null
    /// when the hot spot cannot be told.
    virtual std::unique_ptr<GEMousePointerPD> rotate(const GEMousePointerPD& pointer, double angle) = 0;
};

/// A mouse pointer that handlers ask for: a stock pointer of a type
/// (1 arrow, 2 right arrow, 3 bull's-eye, 4 character, 5 cross, 6 hand,
/// 7 I-beam, 8 left button, 9 magnifier, 10 middle button, 11 no entry,
/// 12 paint brush, 13 pencil, 14/15 hand pointing left/right, 16 question
/// arrow, 17 right button, 18 size NE-SW, 19 size N-S, 20 size NW-SE,
/// 21 size W-E, 22 sizing, 23 spray can, 24 wait, 25 watch, 26 blank,
/// 27 arrow with wait, 28 shown as 22), a pointer from a cursor file, or a
/// rotated copy. Always held by shared pointer; not copyable; the same object
/// means the same pointer.
class GEMousePointer
{
public:
    /// Throws `Exception` ET_INVALID_PARAMETERS "Invalid mouse pointer type"
    /// for a type outside 1..28.
    explicit GEMousePointer(int type);
    /// Throws `FileLoadException` when the file cannot be read, and
    /// `Exception` ET_UNKNOWN when no toolkit platform is installed.
    explicit GEMousePointer(const std::string& path);
    /// Takes a platform part made elsewhere (a rotated copy).
    explicit GEMousePointer(std::unique_ptr<GEMousePointerPD> platformPart);
    GEMousePointer(const GEMousePointer&) = delete;
    GEMousePointer& operator=(const GEMousePointer&) = delete;
    ~GEMousePointer();

    /// The program-wide pointer of a type, made on first use and shared until
    /// program exit. Bad types throw as the constructor does.
    static std::shared_ptr<GEMousePointer> getStockPointer(int type);

    /// A new pointer showing the given one rotated by angle radians about its
    /// hot spot; empty when the pointer is empty, has no platform part, or the
    /// platform cannot tell its hot spot.
    static std::shared_ptr<GEMousePointer> createRotatedPointer(const std::shared_ptr<GEMousePointer>& pointer,
                                                                double angle);

    /// Installs the toolkit's pointer maker (not owned; it lives until program
    /// exit). Stock pointers made before get their part on first use.
    static void setPlatform(GEMousePointerPlatform* platform);
    static GEMousePointerPlatform* getPlatform();

    /// The stock type, 0 for a file or rotated pointer.
    int getType() const { return type; }
    /// The platform part, made now for a stock pointer whose part was not made
    /// yet; null without a platform.
    GEMousePointerPD* getPlatformPart();

private:
    int type = 0;
    std::unique_ptr<GEMousePointerPD> platformPart;
};

} // namespace GUI
