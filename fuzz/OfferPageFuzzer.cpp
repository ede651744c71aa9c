// Fuzzes reading the maker's offer page the way the update checker reads
// whatever the web (or its cache file) hands it: every input ends in items,
// a refused page or an Exception, in bounded time and memory, and the items
// read resolve or throw.
//
// Run by scripts/test for about half a minute; by hand for longer:
//   build-fuzz/fuzz/offer_page_fuzzer -max_total_time=3600 <new-corpus-folder> fuzz/seeds/offer-page
#include "GUI/updates/MicrodataReader.h"
#include "foundation/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    GUI::UNAOItemLists lists;
    try {
        // A fixed "now" keeps runs reproducible.
        if (!GUI::readMicrodataPage(page, lists, 1797422400))
            return 0;
        for (const auto& item : lists.all)
            item->resolve();
    } catch (const Exception&) {
    }
    return 0;
}
