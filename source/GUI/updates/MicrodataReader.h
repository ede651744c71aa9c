#pragma once

#include "GUI/updates/UNAOItem.h"
#include "GUI/updates/UNAOPriceSpecification.h"
#include "networking/NetworkingText.h"

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The parser's tree handles (opaque pointers of the HTML parser).
struct _TidyDoc;
struct _TidyNode;
struct _TidyAttr;

namespace GUI
{

class UNAOProduct;
class UNAOSpecialOffer;
class UNAONewsArticle;

/// Reading schema.org microdata (products, their variants and offers, news
/// articles) from the maker's offer page.
///
/// Shared rules: nodes are the parser's tree nodes and are never owned; a
/// null node stands for "none"; attribute names and the element names
/// "meta" and "time" compare without regard to case, attribute values
/// exactly and whole. Texts are UTF-8. Walks visit every node at most a
/// bounded number of times, so hostile pages end in time (the page reader
/// refuses pages too large or too deeply nested before parsing).
using MicrodataDoc = const _TidyDoc*;
using MicrodataNode = const _TidyNode*;
using MicrodataAttr = const _TidyAttr*;

/// The schema.org identifiers item types must equal (plain http form).
extern const char* const kSchemaProduct;
extern const char* const kSchemaProductModel;
extern const char* const kSchemaOffer;
extern const char* const kSchemaUnitPriceSpecification;
extern const char* const kSchemaArticle;
extern const char* const kSchemaBlogPosting;
extern const char* const kSchemaNewsArticle;
extern const char* const kSchemaTechArticle;

/// The value of the element's first attribute of that name (an attribute
/// without a value gives an empty text); empty and found false when absent.
std::string getElementAttribute(MicrodataNode element, const char* name, bool* found);
bool hasElementAttribute(const char* name, MicrodataNode element);
std::string getElementId(MicrodataNode element);
std::string getElementItemType(MicrodataNode element);
/// True when `type` is null or empty, else when the element's "itemtype"
/// equals it.
bool hasItemType(MicrodataNode element, const char* type);

/// The next element below `root` after `after` (from root's first child when
/// null) that carries the attribute, depth first in document order; with
/// `enterItems` false, item elements met on the search's own level are not
/// entered. Stores the attribute in `attribute` when not null.
MicrodataNode findNextElementWithAttribute(MicrodataNode after, MicrodataNode root, const char* name,
                                           MicrodataAttr* attribute, bool enterItems);
/// The next item element of the type (any type when null) after `after`.
MicrodataNode findItemElement(MicrodataNode after, MicrodataNode root, const char* type);
/// The item's next property of that name after `after`, not looking into
/// item-valued properties.
MicrodataNode findItemProperty(MicrodataNode item, MicrodataNode after, const char* name);
MicrodataNode findElementById(MicrodataNode root, const std::string& id);
/// "content" of a meta element, "datetime" of a time element, a text node's
/// text, else the values of the children in order.
std::string getItemPropertyValue(MicrodataNode element, MicrodataDoc document);

/// "YYYY-MM-DDTHH:MM:SS" followed by "Z", "+HH", "+HH:MM", "-HH" or
/// "-HHMM"; a time without a zone is refused. Stores the instant.
bool parseISO8601DateTime(std::time_t* time, const std::string& text);
/// One or two decimal digits at `position`, which then points past them.
bool readTwoDigitNumber(const char** position, const char* end, int* value);

MicrodataNode findUnitPriceSpecification(MicrodataNode after, MicrodataNode offer);
UNAOPriceSpecification readPriceSpecification(MicrodataNode element, MicrodataDoc document);
/// Given, non-negative price with a currency, and `now` within the period.
bool isPriceSpecificationCurrent(const UNAOPriceSpecification& record, std::time_t now = std::time(nullptr));

/// What one page gave: every item once, in reading order (looked up by id
/// through `byId`, the first item of each id), the products, the current
/// special offers, the news, and the error text of a bad version.
struct UNAOItemLists
{
    std::vector<UNAOItemPtr> all;
    std::unordered_map<std::string, UNAOItemPtr> byId;
    std::vector<std::shared_ptr<UNAOProduct>> products;
    std::vector<std::shared_ptr<UNAOSpecialOffer>> specialOffers;
    std::vector<std::shared_ptr<UNAONewsArticle>> news;
    std::string errorText;
    /// The title of a bad version's error, translated where the lists are made
    /// (the reading may run on another thread).
    std::string invalidVersionTitle = Networking::translate("Invalid version received: ");

    void add(const UNAOItemPtr& item);
    void remove(const UNAOItemPtr& item);
};

/// Reads one product element with its offers into the lists (a product whose
/// id was read before is skipped; its parent through "itemref" is read first
/// when needed). Throws `Exception` when references chain deeper than any
/// real page needs.
void readMicrodataProduct(MicrodataNode element, MicrodataDoc document, UNAOItemLists& lists,
                          std::time_t now = std::time(nullptr));

/// The largest page `readMicrodataPage` reads (1 MiB). A real offer page is
/// a few kilobytes; the parser crashes on a megabyte of nested elements and
/// takes minutes over a few hundred kilobytes of unclosed inline tags.
constexpr std::size_t kMaxMicrodataPageBytes = 1024 * 1024;

/// Reads a whole page's products and news into the lists. False when the
/// page is refused (over `kMaxMicrodataPageBytes`, more than 1000 unclosed elements), the parser
/// rejects it or it has no body; exceptions of the product reading pass.
/// The page may be UTF-8 or, failing that, Latin-1. The time taken grows in
/// step with the page's size. Touches nothing but its arguments, so it may
/// run on a worker thread.
bool readMicrodataPage(const std::string& page, UNAOItemLists& lists, std::time_t now = std::time(nullptr));

} // namespace GUI
