/*
 * Turns a captured exception into a caption and a text by rethrowing it and letting the first
 * matching handler fill in the message.
 */
#include "GUI/common/ErrorMessage.h"

#include "foundation/Exception.h"

namespace GUI
{

ErrorMessage ErrorMessage::of(std::exception_ptr error, const std::function<std::string(const char*)>& translate)
{
    const auto text = [&translate](const char* fixed) { return translate ? translate(fixed) : std::string(fixed); };
    // This caption stays for the known kinds; the last handler alone replaces it.
    ErrorMessage result{text("An exception occurred"), std::string()};
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        result.message = e.describe("\n\n");
    } catch (const std::exception& e) {
        result.message = e.what();
    } catch (const char* thrown) {
        // A std::string must not be assigned a null pointer, so a thrown null becomes an empty
        // message.
        result.message = thrown ? thrown : "";
    } catch (...) {
        result.caption = text("Unknown exception occurred");
        result.message = text("An exception of unknown type occurred.");
    }
    return result;
}

} // namespace GUI
