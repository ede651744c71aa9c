// Fuzzes the check a layout file's text passes before the toolkit's dock
// manager reads it: any input must end in a verdict, quickly, and an accepted
// text must keep to the limits the dock manager needs (checked here again by
// other means than the check's own).
//
// By hand:
//   build-fuzz/fuzz/gui_layout_fuzzer -max_total_time=600 <new-corpus-folder> fuzz/seeds/gui-layout
#include "GUI/common/GUILayoutCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
/// The largest number that follows "layer=", "row=" or "dock_size(": every
/// one must be small.
long long largestAfter(std::string_view text, std::string_view key)
{
    long long largest = 0;
    for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const std::string digits(text.substr(at + key.size(), 12));
        largest = std::max(largest, std::llabs(std::strtoll(digits.c_str(), nullptr, 10)));
    }
    return largest;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!GUI::GUILayoutCheck::isAcceptable(text)) {
        return 0;
    }
    if (size > GUI::GUILayoutCheck::kMaxBytes || (text.substr(0, 8) != "layout2|" && text != "layout2")) {
        __builtin_trap();
    }
    // A name or caption may hold these words; only numbers right after the
    // key of a field count, and those must stay within the layer bound.
    for (std::string_view key : {";layer=", "|layer=", ";row=", "|row="}) {
        if (largestAfter(text, key) > GUI::GUILayoutCheck::kMaxLayer) {
            __builtin_trap();
        }
    }
    return 0;
}
