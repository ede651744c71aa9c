// What a person is told of an error: one rule for every kind of failure.
#include "GUI/common/ErrorMessage.h"

#include "foundation/Exception.h"
#include "foundation/FileLoadException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
using GUI::ErrorMessage;

// The message is the title, then a blank line and the details. Empty details, or details equal to
// the title, leave the title alone. A thrown C string or a standard exception's what() becomes the
// whole message, and a type that is none of these, such as an int, also gets a different caption.
TEST(ErrorMessage, TellsTheTitleThenDetailsThatAddSomething)
{
    struct Row
    {
        const char* name;
        // An exception_ptr lets one table hold errors of unrelated types, including a const char*
        // and an int.
        std::exception_ptr error;
        std::string caption;
        std::string message;
    };
    const Row rows[] = {
        {"details", std::make_exception_ptr(FileLoadException(FileLoadException::NOT_FOUND, "\"/a.png\"")),
         "An exception occurred", "File not found\n\n\"/a.png\""},
        {"no details", std::make_exception_ptr(Exception("Missing update checker", "")), "An exception occurred",
         "Missing update checker"},
        {"details that repeat the title",
         std::make_exception_ptr(FileLoadException(FileLoadException::NOT_FOUND, "File not found")),
         "An exception occurred", "File not found"},
        {"a kind's title", std::make_exception_ptr(Exception(ET_OUT_OF_MEMORY, "GUI::ImageProject::renderImage")),
         "An exception occurred",
         std::string(Exception::standardTitle(ET_OUT_OF_MEMORY)) + "\n\nGUI::ImageProject::renderImage"},
        {"a thrown text", std::make_exception_ptr("Couldn't set up the filters"), "An exception occurred",
         "Couldn't set up the filters"},
        {"a standard exception", std::make_exception_ptr(std::runtime_error("disk full")), "An exception occurred",
         "disk full"},
        {"anything else", std::make_exception_ptr(42), "Unknown exception occurred",
         "An exception of unknown type occurred."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ErrorMessage told = ErrorMessage::of(row.error);
        EXPECT_EQ(told.caption, row.caption);
        EXPECT_EQ(told.message, row.message);
    }
}

// The angle brackets mark what passed through the translation function. The caption comes back
// marked in both cases, but "Title" stays bare because it is the exception's own text. For the
// unknown type the message is a fixed text too, so it is marked as well.
TEST(ErrorMessage, FixedTextsGoThroughTheTranslation)
{
    const auto shout = [](const char* text) { return std::string("<") + text + ">"; };
    const ErrorMessage known = ErrorMessage::of(std::make_exception_ptr(Exception("Title", "")), shout);
    EXPECT_EQ(known.caption, "<An exception occurred>");
    EXPECT_EQ(known.message, "Title");
    const ErrorMessage unknown = ErrorMessage::of(std::make_exception_ptr(42), shout);
    EXPECT_EQ(unknown.caption, "<Unknown exception occurred>");
    EXPECT_EQ(unknown.message, "<An exception of unknown type occurred.>");
}

} // namespace
