/*
 * Pins down how an exception forms its texts. The title follows from the kind or is given
 * outright, null or empty details fall back on the title, and describe() joins the two only when
 * the details add something. The subclasses for files and OpenGL carry a code that survives a copy
 * of their own type but is lost in a copy made as the base class.
 */
#include "foundation/Exception.h"
#include "foundation/FileLoadException.h"
#include "foundation/FileSaveException.h"
#include "foundation/GLException.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ProcessingEngine::GLException;

const std::string kInvalidTitle = " A function was called with invalid input parameters. Please send a bug report "
                                  "to this application's developer.";

struct KindRow
{
    const char* name;
    // A plain int, so that rows can also hold numbers without a title of their own, such as 7 and
    // -1.
    int kind;
    const char* details;
    std::string expectedTitle;
    std::string expectedDetails;
};

TEST(Exception, KindConstructorGivesTheStandardTitles)
{
    const KindRow rows[] = {
        {"out of memory", ET_OUT_OF_MEMORY, "Cannot allocate", "Out of memory", "Cannot allocate"},
        {"null pointer", ET_NULL_POINTER, "NULL pointer passed to X::y",
         "NULL pointer exception. Please send a bug report to this application's developer.",
         "NULL pointer passed to X::y"},
        // No details: getDetails falls back on the title, leading blank included.
        {"invalid parameters", ET_INVALID_PARAMETERS, nullptr, kInvalidTitle, kInvalidTitle},
        {"unknown", ET_UNKNOWN, "Failed to lock object", "An unknown error occurred", "Failed to lock object"},
        {"kind outside the table", 7, "seven", "An unknown error occurred", "seven"},
        {"negative kind", -1, "", "An unknown error occurred", "An unknown error occurred"},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Exception e(row.kind, row.details);
        EXPECT_EQ(e.getTitle(), row.expectedTitle);
        EXPECT_EQ(e.getDetails(), row.expectedDetails);
        // The number comes back as passed even where the title falls back: kind 7 has the title of
        // the unknown kind, yet getKind() gives 7.
        EXPECT_EQ(e.getKind(), row.kind);
        // Null and empty details both count as none, which is why the row with "" expects the
        // title from getDetails().
        EXPECT_EQ(e.hasDetails(), row.details != nullptr && row.details[0] != '\0');
    }
}

TEST(Exception, TitleConstructorIsKindUnknownAndAcceptsNullDetails)
{
    // A text as first argument picks the constructor that takes the title itself; the kind is then
    // ET_UNKNOWN, whatever the title says.
    const Exception e("File not found", nullptr);
    EXPECT_EQ(e.getTitle(), "File not found");
    EXPECT_FALSE(e.hasDetails());
    EXPECT_EQ(e.getDetails(), "File not found");
    EXPECT_EQ(e.getKind(), ET_UNKNOWN);
}

TEST(Exception, TextsAreStoredExactlyAsPassed)
{
    const Exception e("An unknown error occurred",
                      "Image passed toProcessingEngine::ImageSyncGroup::setImageCPU is of the wrong type");
    EXPECT_EQ(e.getDetails(), "Image passed toProcessingEngine::ImageSyncGroup::setImageCPU is of the wrong type");
}

TEST(Exception, SubclassesAreKindUnknownAndKeepTheirCodeWhenCopied)
{
    const FileLoadException load("File appears to be corrupt", nullptr, 2);
    const FileSaveException save("The image could not be saved in the specified format", "", 3);
    const GLException gl("An OpenGL error occurred", "invalid enumerant", 0);

    const FileLoadException loadCopy(load);
    const FileSaveException saveCopy(save);
    const GLException glCopy(gl);
    EXPECT_EQ(loadCopy.getCode(), 2);
    EXPECT_EQ(saveCopy.getCode(), 3);
    EXPECT_EQ(glCopy.getCode(), 0);
    EXPECT_EQ(glCopy.getDetails(), "invalid enumerant");
    // Read through base pointers, so that one loop can take the three types.
    for (const Exception* e : {static_cast<const Exception*>(&loadCopy), static_cast<const Exception*>(&saveCopy),
                               static_cast<const Exception*>(&glCopy)})
        EXPECT_EQ(e->getKind(), ET_UNKNOWN);
}

TEST(Exception, RethrownAsExceptionKeepsTitleDetailsAndKindOnly)
{
    try {
        try {
            throw GLException("No valid OpenGL context", "", 6);
        } catch (const Exception& e) {
            // Copies only the base part, which drops the type and the code 6. A bare throw would
            // pass on the original GLException and end in the handler that fails the test.
            throw Exception(e);
        }
    } catch (const GLException&) {
        // Handlers are tried in order, so this one has to stand before the one for the base class,
        // which would also catch a GLException.
        FAIL() << "the subclass must not survive a copy made as Exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getTitle(), "No valid OpenGL context");
        EXPECT_FALSE(e.hasDetails());
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
    }
}

TEST(Exception, ReportsTellTheTitleThenOnlyDetailsThatAddSomething)
{
    struct Row
    {
        const char* name;
        Exception error;
        std::string described; // with the separator " | "
    };
    const Row rows[] = {
        {"details", Exception("File not found", "\"/a.png\""), "File not found | \"/a.png\""},
        {"none", Exception("File not found", nullptr), "File not found"},
        {"the title again", Exception("File not found", "File not found"), "File not found"},
        {"a kind's title", Exception(ET_OUT_OF_MEMORY, "GUI::ImageProject::renderImage"),
         "Out of memory | GUI::ImageProject::renderImage"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Null details and details equal to the title leave out the separator too: the result is
        // "File not found", not "File not found | File not found".
        EXPECT_EQ(row.error.describe(" | "), row.described);
    }
}

TEST(Exception, ReportersThatKnowOnlyStandardExceptionsGetItsText)
{
    // The toolkit's last-resort handler and the C++ runtime's report of an
    // exception that leaves a thread read what() of a std::exception and
    // call anything else "unknown".
    try {
        // Made from a code instead of a title: CORRUPT supplies the title that what() puts before
        // the details.
        throw FileLoadException(FileLoadException::CORRUPT, "\"/a.png\"");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "File appears to be corrupt: \"/a.png\"");
    }
    const Exception copy = Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::getBaseWindow");
    // The title is taken from the object, so this line checks the joining with ": " and not the
    // wording of the title.
    EXPECT_EQ(std::string(copy.what()), copy.getTitle() + ": NULL pointer passed to GUI::getBaseWindow");
}
} // namespace
