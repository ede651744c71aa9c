/*
 * Pins down the filter text of the save dialog and the rule that turns a typed path and a selected
 * filter into the final path and format.
 */
#include "GUI/project/ImageSaveFormats.h"

#include <gtest/gtest.h>

using GUI::ImageSaveFormats;

TEST(ImageSaveFormatsTest, WildcardListsTheTwelveFormatsInDialogOrder)
{
    // Descriptions and patterns alternate between bars, so a format's place among the pairs is its
    // filter index, counted from 0: JPEG is 4, PNG 8, TIFF 11.
    const std::string expected =
        "BMP/DIB/RLE - Windows Bitmap|*.bmp;*.dib;*.rle|EXR - ILM OpenEXR|*.exr|GIF - Graphics Interchange "
        "Format|*.gif|HDR - High Dynamic Range|*.hdr|JPEG|*.jpg;*.jpeg;*.jif;*.jpe|JPEG 2000|*.jp2|PBM - "
        "Portable Bitmap|*.pbm|PGM - Portable Greymap|*.pgm|PNG - Portable Network Graphics|*.png|PPM - "
        "Portable Pixelmap|*.ppm|TARGA - Truevisioni Targa|*.tga;*.targa|TIFF - Tagged Image Format|*.tif;*.tiff";
    EXPECT_EQ(ImageSaveFormats::wildcard(), expected);
    EXPECT_EQ(ImageSaveFormats::formats()[ImageSaveFormats::kJPEGIndex].description, std::string("JPEG"));
}

TEST(ImageSaveFormatsTest, TypedExtensionWinsOverTheFilter)
{
    struct Row
    {
        const char* path;
        int filter;
        const char* expectedPath;
        const char* expectedFormat;
    };
    // A known extension decides the format in either case and leaves the path as typed. Otherwise
    // the filter's first extension is appended: "x.holiday" with filter 4 becomes "x.holiday.jpg",
    // and a lone final dot stays, giving "x..tga". A dot in a folder name doesn't count, and the
    // out-of-range filter 99 falls back to JPEG.
    const Row rows[] = {
        {"/tmp/x.png", 4, "/tmp/x.png", "PNG - Portable Network Graphics"},
        {"/tmp/x.PNG", 4, "/tmp/x.PNG", "PNG - Portable Network Graphics"},
        {"/tmp/x.jpeg", 8, "/tmp/x.jpeg", "JPEG"},
        {"/tmp/x.tiff", 0, "/tmp/x.tiff", "TIFF - Tagged Image Format"},
        {"/tmp/x", 8, "/tmp/x.png", "PNG - Portable Network Graphics"},
        {"/tmp/x.holiday", 4, "/tmp/x.holiday.jpg", "JPEG"},
        {"/tmp/my.photos/x", 11, "/tmp/my.photos/x.tif", "TIFF - Tagged Image Format"},
        {"/tmp/x.", 10, "/tmp/x..tga", "TARGA - Truevisioni Targa"},
        {"/tmp/x", 99, "/tmp/x.jpg", "JPEG"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const ImageSaveFormats::Target target = ImageSaveFormats::chooseTarget(row.path, row.filter);
        EXPECT_EQ(target.path, row.expectedPath);
        // The std::string makes this compare text, not the address of a literal.
        EXPECT_EQ(ImageSaveFormats::formats()[target.format].description, std::string(row.expectedFormat));
    }
}
