#pragma once

namespace GUI
{

/// What the update, news and offer checker knows, as a bit set (several bits
/// may be set at once).
using UNAOStatusFlags = int;

enum : UNAOStatusFlags
{
    UNAO_CHECKING = 1,      ///< a check is under way
    UNAO_FAILED = 2,        ///< the last check failed, or reading the page met an error
    UNAO_UPDATE = 4,        ///< this product's version for this platform is newer
    UNAO_PRODUCT_OFFER = 8, ///< a special offer for this product runs
    UNAO_OFFERS = 16,       ///< the page lists at least one running special offer
    UNAO_NEWS = 32,         ///< the page lists at least one news article
    UNAO_FROM_CACHE = 64    ///< the result was read from the cache file
};

} // namespace GUI
