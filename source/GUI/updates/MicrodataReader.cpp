/*
 * Turns the source of an HTML page into lists of products, special offers and news articles, by
 * the schema.org microdata in its attributes. `readMicrodataPage` bounds and re-encodes the text,
 * has Tidy parse it, then walks the body twice, first for products and then for articles. Each
 * product goes through `readProductAt`, which may first read the product it is a variant of and
 * hands its offer to `readOffer`. The results gather in one `UNAOItemLists`, whose id map also
 * keeps a product with an id from being read twice. Nodes belong to the Tidy document and die with
 * it, so the items take their text as strings.
 */
#include "GUI/updates/MicrodataReader.h"

#include "GUI/updates/UNAONewsArticle.h"
#include "GUI/updates/UNAOProduct.h"
#include "GUI/updates/UNAOSpecialOffer.h"
#include "foundation/Exception.h"
#include "networking/NetworkingText.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace GUI
{

// These are compared with the whole `itemtype` value, case included. An https form of the same
// type, or an attribute that lists two types, does not match.
const char* const kSchemaProduct = "http://schema.org/Product";
const char* const kSchemaProductModel = "http://schema.org/ProductModel";
const char* const kSchemaOffer = "http://schema.org/Offer";
const char* const kSchemaUnitPriceSpecification = "http://schema.org/UnitPriceSpecification";
const char* const kSchemaArticle = "http://schema.org/Article";
const char* const kSchemaBlogPosting = "http://schema.org/BlogPosting";
const char* const kSchemaNewsArticle = "http://schema.org/NewsArticle";
const char* const kSchemaTechArticle = "http://schema.org/TechArticle";

namespace
{

// A real offer page has a nesting depth of a few dozen. Larger
// (`kMaxMicrodataPageBytes`) or deeper pages are refused before the parser
// sees them.
constexpr int kMaxOpenElements = 1000;
// Products read through "itemref" while another is being read; a real page
// has one level (a variant names its product).
constexpr int kMaxReferenceDepth = 100;
// Products above one another through "isVariantOf"; a real page has two or
// three levels.
constexpr int kMaxVariantChain = 1000;

MicrodataNode firstChild(MicrodataNode node)
{
    return tidyGetChild(node);
}
MicrodataNode nextSibling(MicrodataNode node)
{
    return tidyGetNext(node);
}
MicrodataNode parentOf(MicrodataNode node)
{
    return tidyGetParent(node);
}

// Text, comments and the like are not elements. They have no attributes to search, and the walks
// do not descend into them.
bool isElement(MicrodataNode node)
{
    const TidyNodeType type = tidyNodeGetType(node);
    return type == TidyNode_Start || type == TidyNode_StartEnd;
}

// Both attributes are needed. An element with a bare `itemscope` and no `itemtype` counts as plain
// markup here, so the properties inside it are taken as those of the item around it.
bool isItemElement(MicrodataNode node)
{
    return isElement(node) && hasElementAttribute("itemscope", node) && hasElementAttribute("itemtype", node);
}

// Tidy gives no name for text nodes, hence the null test before the comparison.
bool elementNamed(MicrodataNode node, const char* name)
{
    const char* own = tidyNodeGetName(node);
    return own && strcasecmp(own, name) == 0;
}

// Gives the attribute as one string, empty when it is missing. Callers compare it whole, so an
// `itemprop` that lists two names matches neither of them.
std::string propertyName(MicrodataNode node)
{
    bool found = false;
    return getElementAttribute(node, "itemprop", &found);
}

// Searches the children of `parent` (and, through step 3 of the walk, their
// subtrees) for the first element carrying the attribute. Item elements on
// this level are skipped when `enterItems` is false; every level below
// enters them. The recursion is as deep as the tree, which the page reader
// bounds.
MicrodataNode searchChildren(MicrodataNode parent, const char* name, MicrodataAttr* attribute, bool enterItems);

// Tests one element and then its subtree, calling `searchChildren` in turn, so hits come in
// document order with a parent before its children.
MicrodataNode checkElement(MicrodataNode element, const char* name, MicrodataAttr* attribute, bool enterItems)
{
    if (!isElement(element))
        return nullptr;
    for (TidyAttr attr = tidyAttrFirst(element); attr; attr = tidyAttrNext(attr)) {
        const char* attrName = tidyAttrName(attr);
        if (attrName && strcasecmp(attrName, name) == 0) {
            if (attribute)
                *attribute = attr;
            return element;
        }
    }
    // Placed after the attribute test on purpose: an item element that itself carries the
    // attribute is still a hit, as with an "offers" property that is also an item. Only its
    // content is held back.
    if (!enterItems && isItemElement(element))
        return nullptr;
    if (firstChild(element))
        return searchChildren(element, name, attribute, true);
    return nullptr;
}

MicrodataNode searchChildren(MicrodataNode parent, const char* name, MicrodataAttr* attribute, bool enterItems)
{
    for (MicrodataNode child = firstChild(parent); child; child = nextSibling(child)) {
        if (MicrodataNode hit = checkElement(child, name, attribute, enterItems))
            return hit;
    }
    return nullptr;
}

// The elements after `node` on its level and then after each ancestor,
// never leaving `root`: the next one, or null at the end.
MicrodataNode nextInDocumentAfterSubtree(MicrodataNode node, MicrodataNode root)
{
    // Reaching `root` ends the climb before its siblings are looked at. For a list of a and b,
    // where a holds c, the step from c finds no sibling, climbs to a and returns b; the step from
    // b climbs to the root and returns null.
    while (node && node != root) {
        if (MicrodataNode next = nextSibling(node))
            return next;
        node = parentOf(node);
    }
    return nullptr;
}

// Collects the text below a node in document order, by recursion as deep as the tree. Tags add no
// separator, so two adjacent spans "7" and ".2" give "7.2".
void appendValue(MicrodataNode node, MicrodataDoc document, std::string& out)
{
    const TidyNodeType type = tidyNodeGetType(node);
    if (type == TidyNode_Text) {
        // Tidy allocates the buffer's memory, so it has to be freed on this path whether or not a
        // value was delivered.
        TidyBuffer text;
        tidyBufInit(&text);
        if (tidyNodeGetValue(document, node, &text) && text.bp)
            out.append(reinterpret_cast<const char*>(text.bp), text.size);
        tidyBufFree(&text);
        return;
    }
    if (!isElement(node))
        return;
    bool found = false;
    // For `meta` and `time` the machine-readable attribute is the value and the content is not
    // looked at. Without that attribute they add nothing, even if the element holds text.
    if (elementNamed(node, "meta")) {
        out += getElementAttribute(node, "content", &found);
        return;
    }
    if (elementNamed(node, "time")) {
        out += getElementAttribute(node, "datetime", &found);
        return;
    }
    for (MicrodataNode child = firstChild(node); child; child = nextSibling(child))
        appendValue(child, document, out);
}

// A price as the page writes it: one leading non-digit character (a
// currency sign, which may take several bytes in UTF-8) is dropped, the rest
// must be a whole decimal number with a point.
bool parsePrice(const std::string& value, float* price)
{
    if (value.empty())
        return false;
    std::size_t start = 0;
    // For a euro sign, E2 82 AC in UTF-8, the loop passes the two continuation bytes (binary
    // 10xxxxxx) and `start` becomes 3. For "$499.00" it stays 1, and for "499.00" it is 0.
    if (!(value[0] >= '0' && value[0] <= '9')) {
        start = 1;
        while (start < value.size() && (static_cast<unsigned char>(value[start]) & 0xC0) == 0x80)
            ++start;
    }
    if (start >= value.size())
        return false;
    float number = 0.0f;
    const char* first = value.data() + start;
    const char* last = value.data() + value.size();
    // `from_chars` ignores the locale, so the point is the decimal sign on every system. The test
    // of `end` refuses leftovers: "1,299.00" stops at the comma and "1e3" at the e, as the fixed
    // format takes no exponent. "$inf" would parse, and `isfinite` refuses it. `*price` is written
    // only on success.
    const auto [end, error] = std::from_chars(first, last, number, std::chars_format::fixed);
    if (error != std::errc() || end != last || !std::isfinite(number))
        return false;
    *price = number;
    return true;
}

// "%d.%d.%d": the first one, two or three numbers; false when not even the
// first can be read.
bool parseVersion(const std::string& value, int* major, int* minor, int* patch)
{
    *major = *minor = *patch = -1;
    // `sscanf` returns how many numbers it stored, and the rest keep their -1: "7.2" returns 2 and
    // gives 7, 2, -1. Text without a leading number returns 0, and an empty string returns a
    // negative value.
    return std::sscanf(value.c_str(), "%d.%d.%d", major, minor, patch) >= 1 && *major >= 0;
}

// Looks at the shape only: each lead byte must be followed by its number of continuation bytes. A
// Latin-1 "é" (E9) followed by a space fails, since E9 announces three bytes and 20 is not a
// continuation byte.
bool validUTF8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that cannot start a character, such as a stray continuation byte.
        // Letting it through would also keep `i` from advancing.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 80 up becomes exactly two
// bytes: E9 gives C0|3 = C3 and 80|29 = A9. The reserve is a guess that saves most reallocations;
// the string still grows when needed.
std::string latin1ToUTF8(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// `name` points into the page and has no terminator, so the length is compared first. That also
// keeps "b" from matching "br".
bool isVoidElement(const char* name, std::size_t length)
{
    static const char* const kVoid[] = {"area",  "base",  "br",     "col",      "embed", "hr",
                                        "img",   "input", "link",   "meta",     "param", "source",
                                        "track", "wbr",   "keygen", "basefont", "frame", "isindex"};
    for (const char* v : kVoid) {
        if (std::strlen(v) == length && strncasecmp(v, name, length) == 0)
            return true;
    }
    return false;
}

// A linear look at the page before the parser: the deepest nesting of
// elements opened and not yet closed (void and self-closed elements do not
// count; comments are skipped).
int deepestNesting(const std::string& page)
{
    // A div holding a p holding a br gives 2. End tags are not matched by name, and an element
    // whose end tag the page leaves out stays counted, so the result is an estimate for the limit
    // and not the depth of the parsed tree.
    int open = 0;
    int deepest = 0;
    std::size_t i = 0;
    const std::size_t n = page.size();
    while (i < n) {
        const std::size_t lt = page.find('<', i);
        if (lt == std::string::npos || lt + 1 >= n)
            break;
        // Comments are skipped whole because tags inside them open nothing. If one is never
        // closed, the scan ends with the depth found so far.
        if (page.compare(lt, 4, "<!--") == 0) {
            const std::size_t end = page.find("-->", lt + 4);
            if (end == std::string::npos)
                break;
            i = end + 3;
            continue;
        }
        const std::size_t gt = page.find('>', lt + 1);
        if (gt == std::string::npos)
            break;
        const bool closing = page[lt + 1] == '/';
        std::size_t nameStart = lt + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < gt && (std::isalnum(static_cast<unsigned char>(page[nameEnd])) || page[nameEnd] == '-'))
            ++nameEnd;
        // A doctype, or a "<" that is followed by a space, yields an empty name and changes
        // nothing.
        if (nameEnd > nameStart) {
            // The count is held at 0, since surplus end tags would otherwise make it negative and
            // hide the depth of what follows.
            if (closing)
                open = std::max(0, open - 1);
            else if (page[gt - 1] != '/' && !isVoidElement(page.data() + nameStart, nameEnd - nameStart))
                deepest = std::max(deepest, ++open);
        }
        i = gt + 1;
    }
    return deepest;
}

// Owns the parser and its message buffer, and frees both on every way out of `readMicrodataPage`,
// including an exception from a product. Copying is forbidden because two copies would release the
// same document twice. No node may be used after this object is gone.
struct TidyDocument
{
    TidyDoc doc = tidyCreate();
    TidyBuffer messages;
    TidyDocument() { tidyBufInit(&messages); }
    ~TidyDocument()
    {
        tidyBufFree(&messages);
        tidyRelease(doc);
    }
    TidyDocument(const TidyDocument&) = delete;
    TidyDocument& operator=(const TidyDocument&) = delete;
};

// The elements of the page by id: the first in document order for each id,
// built on the first look-up. A page may hold thousands of "itemref"s, and a
// walk from the body for each of them would take minutes.
class ElementIndex
{
public:
    explicit ElementIndex(MicrodataNode theBody) : body(theBody) {}

    // The map is built here and not in the constructor, so a page without an `itemref` never pays
    // for the walk.
    MicrodataNode find(const std::string& id)
    {
        if (!built)
            build();
        const auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }

    /// Numbers the products in reading order; returns the product's number.
    std::size_t noteProduct(const UNAOProduct* product)
    {
        // The size is taken before the insertion, so the first product gets 0, the next 1. This
        // relies on being called once for each new product. The pointer serves only as a key; the
        // lists hold the product, so its address is not reused during the reading.
        serials.emplace(product, serials.size());
        return serials.size() - 1;
    }
    /// Whether the product was read as number `serial` or later.
    bool readSince(const UNAOProduct* product, std::size_t serial) const
    {
        // A product that has no number was in the lists before this index existed, and so counts
        // as older than any serial.
        const auto it = serials.find(product);
        return it != serials.end() && it->second >= serial;
    }

private:
    // Document order as the attribute search walks it: elements only, and
    // only below elements.
    void build()
    {
        // Set before the test of `body`, so that a missing body is not looked at again with every
        // search.
        built = true;
        if (!body)
            return;
        MicrodataNode node = firstChild(body);
        while (node) {
            MicrodataNode descend = nullptr;
            if (isElement(node)) {
                bool found = false;
                const std::string id = getElementAttribute(node, "id", &found);
                // `emplace` does not replace an existing entry, which is what makes the first
                // element of a repeated id win.
                if (found)
                    byId.emplace(id, node);
                descend = firstChild(node);
            }
            if (descend) {
                node = descend;
                continue;
            }
            node = nextInDocumentAfterSubtree(node, body);
        }
    }

    MicrodataNode body;
    bool built = false;
    std::unordered_map<std::string, MicrodataNode> byId;
    std::unordered_map<const UNAOProduct*, std::size_t> serials;
};

void readProductAt(MicrodataNode element, MicrodataDoc document, ElementIndex& index, UNAOItemLists& lists,
                   std::time_t now, int depth);

// Null has two meanings here: the id is unknown, or it belongs to an item that is not a product.
// The caller tells them apart through `byId`.
std::shared_ptr<UNAOProduct> productWithId(const UNAOItemLists& lists, const std::string& id)
{
    const auto it = lists.byId.find(id);
    return it == lists.byId.end() ? nullptr : std::dynamic_pointer_cast<UNAOProduct>(it->second);
}

// Climbs from any node to the enclosing body. When there is none on the way, the topmost node is
// returned, so an index can still be built.
MicrodataNode bodyOf(MicrodataNode node)
{
    MicrodataNode body = node;
    while (MicrodataNode parent = parentOf(body)) {
        if (elementNamed(body, "body"))
            return body;
        body = parent;
    }
    return body;
}

// Condenses all current price records of an offer into at most one special offer, the cheapest. A
// suggested retail price goes to the product instead and acts as an upper limit. With 399
// suggested and 299 special, in either order, the product gets 399 and the offer 299.
void readOffer(MicrodataNode offers, MicrodataDoc document, const std::shared_ptr<UNAOProduct>& product,
               UNAOItemLists& lists, std::time_t now)
{
    auto offer = std::make_shared<UNAOSpecialOffer>(getElementId(offers), getElementItemType(offers));
    offer->setProduct(product);
    // The offer is listed before its prices are read, and taken out again at the end if none of
    // them counts.
    lists.add(offer);
    float lowest = kUNAOPriceNotGiven;
    bool priced = false;
    for (MicrodataNode unitPrice = findUnitPriceSpecification(nullptr, offers); unitPrice;
         unitPrice = findUnitPriceSpecification(unitPrice, offers)) {
        const UNAOPriceSpecification record = readPriceSpecification(unitPrice, document);
        // Expired, future and incomplete records must not touch `lowest`, or an old bargain would
        // suppress the price valid today.
        if (!isPriceSpecificationCurrent(record, now))
            continue;
        if (record.suggestedRetailPrice) {
            product->setPrice(record.price);
            product->setPriceCurrency(record.priceCurrency);
            // A suggested price below the special price read so far makes that one no bargain:
            // after a special price of 450, a suggested 399 discards it. In the opposite order,
            // 450 fails the comparison with `lowest` below.
            if (record.price < lowest) {
                offer->clear();
                priced = false;
                offer->setPriceCurrency(record.priceCurrency);
            }
        } else if (record.price <= lowest) {
            // Equal prices pass as well, so of two special prices of the same height the later one
            // in the page is kept.
            offer->setName(record.name);
            offer->setPrice(record.price);
            offer->setPriceCurrency(record.priceCurrency);
            offer->setDescription(record.description);
            offer->setValidFrom(record.validFrom, record.validFromGiven);
            offer->setValidThrough(record.validThrough, record.validThroughGiven);
            priced = true;
        }
        lowest = std::min(lowest, record.price);
    }
    if (priced) {
        lists.specialOffers.push_back(offer);
        product->addOffer(offer);
    } else
        lists.remove(offer);
}

// Reads one product: registers it, copies its simple properties, links it to the product it is a
// variant of, then reads its offer. Registration has to come before the reference is followed. If
// A refers to B and B back to A, the reading of B finds A by its id and does not start it again,
// so the recursion ends.
void readProductAt(MicrodataNode element, MicrodataDoc document, ElementIndex& index, UNAOItemLists& lists,
                   std::time_t now, int depth)
{
    if (depth > kMaxReferenceDepth)
        throw Exception("Corrupt HTML structured data detected",
                        "Item references nested too deeply at the item with id: " + getElementId(element) + ".");
    auto product = std::make_shared<UNAOProduct>(getElementId(element), getElementItemType(element));
    // A product may already have been read through another's reference when the page walk reaches
    // it, and it is then left as it is. Products without an id cannot be recognised and are read
    // each time.
    if (!product->getId().empty() && lists.byId.count(product->getId()))
        return;
    lists.add(product);
    lists.products.push_back(product);
    const std::size_t serial = index.noteProduct(product.get());

    // `given` separates a missing property from an empty one. The setters below run only for a
    // property that is there, so a missing one leaves the product's initial value.
    auto firstValue = [&](const char* name, bool* given) {
        MicrodataNode property = findItemProperty(element, nullptr, name);
        *given = property != nullptr;
        return property ? getItemPropertyValue(property, document) : std::string();
    };
    bool given = false;
    std::string value = firstValue("name", &given);
    if (given)
        product->setName(value);
    value = firstValue("url", &given);
    if (given)
        product->setUrl(value);
    value = firstValue("operatingSystem", &given);
    if (given)
        product->setOperatingSystem(value);
    value = firstValue("softwareVersion", &given);
    // An unreadable version does not stop the reading: the product stays in the lists without one
    // and the message goes to `errorText`, where a later one replaces it.
    if (given) {
        int major = -1, minor = -1, patch = -1;
        if (parseVersion(value, &major, &minor, &patch))
            product->setVersion(major, minor, patch);
        else
            lists.errorText = lists.invalidVersionTitle + value + ".";
    }

    bool hasReference = false;
    // The whole value is used as a single id, and it is followed only if the element found is
    // marked "isVariantOf".
    const std::string reference = getElementAttribute(element, "itemref", &hasReference);
    if (!reference.empty()) {
        MicrodataNode referenced = index.find(reference);
        if (referenced && propertyName(referenced) == "isVariantOf") {
            std::shared_ptr<UNAOProduct> parent = productWithId(lists, reference);
            bool readHere = false;
            // The parent is read now only if no item of any kind has that id; `readProductAt`
            // would otherwise return without adding it.
            if (!parent && !lists.byId.count(reference)) {
                readProductAt(referenced, document, index, lists, now, depth + 1);
                parent = productWithId(lists, reference);
                readHere = true;
            }
            if (parent && parent != product && readHere) {
                // A parent that is already this product's variant would make a ring
                // of owners that is never freed: the page's data are corrupt. Only
                // a parent read just now can be one (a product links upwards once
                // its own reading ends), and the ring can only run through products
                // read since this one, so the walk stops at the first older one.
                int steps = 0;
                // In the case of A and B referring to each other, B has already been linked to A
                // when control returns to A's reading. The walk goes from B to A, meets `product`
                // and throws before the second link closes the ring.
                for (auto above = parent; above && index.readSince(above.get(), serial);
                     above = above->getVariantOf()) {
                    if (above == product || ++steps > kMaxVariantChain)
                        throw Exception("Corrupt HTML structured data detected",
                                        "Item references form a loop at the item with id: " + product->getId() + ".");
                }
            }
            // An element that refers to itself finds itself by id and gets no link.
            if (parent && parent != product) {
                parent->addVariant(product);
                product->setVariantOf(parent);
            }
        }
    }

    // Only the first "offers" property is considered, and only when its type is exactly Offer;
    // other offer types are passed over.
    MicrodataNode offers = findItemProperty(element, nullptr, "offers");
    if (offers && getElementItemType(offers) == kSchemaOffer)
        readOffer(offers, document, product, lists, now);
}

} // namespace

// The name is matched without regard to case and the value is returned as written. `found` may be
// null; it is needed only to tell an absent attribute from an empty one, since both return an
// empty string.
std::string getElementAttribute(MicrodataNode element, const char* name, bool* found)
{
    if (found)
        *found = false;
    if (!element)
        return std::string();
    for (TidyAttr attr = tidyAttrFirst(element); attr; attr = tidyAttrNext(attr)) {
        const char* attrName = tidyAttrName(attr);
        if (attrName && strcasecmp(attrName, name) == 0) {
            if (found)
                *found = true;
            // An attribute written without a value (a bare "itemscope") has none.
            const char* value = tidyAttrValue(attr);
            return value ? std::string(value) : std::string();
        }
    }
    return std::string();
}

bool hasElementAttribute(const char* name, MicrodataNode element)
{
    bool found = false;
    getElementAttribute(element, name, &found);
    return found;
}

std::string getElementId(MicrodataNode element)
{
    bool found = false;
    return getElementAttribute(element, "id", &found);
}

std::string getElementItemType(MicrodataNode element)
{
    bool found = false;
    return getElementAttribute(element, "itemtype", &found);
}

// A null or empty `type` accepts every element, even one without `itemtype`, so `findItemElement`
// then returns any element with `itemscope`.
bool hasItemType(MicrodataNode element, const char* type)
{
    if (!type || !*type)
        return true;
    bool found = false;
    const std::string value = getElementAttribute(element, "itemtype", &found);
    return found && value == type;
}

// One step of a walk in document order: pass null to start and then the last hit to go on. `root`
// itself is never tested. `attribute` may be null and is written only on a hit.
MicrodataNode findNextElementWithAttribute(MicrodataNode after, MicrodataNode root, const char* name,
                                           MicrodataAttr* attribute, bool enterItems)
{
    if (!root)
        return nullptr;
    if (!after)
        return searchChildren(root, name, attribute, enterItems);
    // What lies inside `after` comes before what follows it. With `enterItems` false, an `after`
    // that is an item keeps its content to itself.
    if (enterItems || !isItemElement(after)) {
        if (MicrodataNode hit = searchChildren(after, name, attribute, enterItems))
            return hit;
    }
    // `checkElement` has searched the whole subtree of `node`, so the next step passes over it and
    // moves to the following sibling or an ancestor's.
    for (MicrodataNode node = nextInDocumentAfterSubtree(after, root); node;
         node = nextInDocumentAfterSubtree(node, root)) {
        if (MicrodataNode hit = checkElement(node, name, attribute, enterItems))
            return hit;
    }
    return nullptr;
}

MicrodataNode findItemElement(MicrodataNode after, MicrodataNode root, const char* type)
{
    MicrodataNode found = after;
    while ((found = findNextElementWithAttribute(found, root, "itemscope", nullptr, true))) {
        if (hasItemType(found, type))
            return found;
    }
    return nullptr;
}

// Returns the next property called `name`, beginning behind `after` or, when that is null, at the
// item's start. Properties with other names are stepped through one by one, since the wanted one
// may sit inside them or further on.
MicrodataNode findItemProperty(MicrodataNode item, MicrodataNode after, const char* name)
{
    MicrodataNode r = findNextElementWithAttribute(after, item, "itemprop", nullptr, false);
    while (r) {
        if (propertyName(r) == name)
            return r;
        // A property that opens an item of its own is not entered. This keeps the "name" inside a
        // product's "offers" item from being taken as the product's name.
        if (!isItemElement(r)) {
            if (MicrodataNode inner = findNextElementWithAttribute(nullptr, r, "itemprop", nullptr, false)) {
                r = inner;
                continue;
            }
        }
        // On along r's level and its ancestors' levels, never leaving the item.
        MicrodataNode next = nullptr;
        for (MicrodataNode e = nextInDocumentAfterSubtree(r, item); e; e = nextInDocumentAfterSubtree(e, item)) {
            if (!isElement(e))
                continue;
            if (hasElementAttribute("itemprop", e)) {
                next = e;
                break;
            }
            if (!isItemElement(e) && firstChild(e)) {
                if ((next = findNextElementWithAttribute(nullptr, e, "itemprop", nullptr, true)))
                    break;
            }
        }
        r = next;
    }
    return nullptr;
}

// Walks from `root` on every call and compares ids with case. For many look-ups in one page,
// `ElementIndex` does the walk only once.
MicrodataNode findElementById(MicrodataNode root, const std::string& id)
{
    MicrodataNode found = nullptr;
    while ((found = findNextElementWithAttribute(found, root, "id", nullptr, true))) {
        if (getElementId(found) == id)
            return found;
    }
    return nullptr;
}

std::string getItemPropertyValue(MicrodataNode element, MicrodataDoc document)
{
    std::string value;
    if (element)
        appendValue(element, document, value);
    return value;
}

// Takes one or two digits and moves `*position` behind them: from "0530" it reads 5 and leaves
// "30". On failure neither the position nor the value changes.
bool readTwoDigitNumber(const char** position, const char* end, int* value)
{
    const char* p = *position;
    if (p >= end || *p < '0' || *p > '9')
        return false;
    int number = *p++ - '0';
    if (p < end && *p >= '0' && *p <= '9')
        number = number * 10 + (*p++ - '0');
    *value = number;
    *position = p;
    return true;
}

// Needs date, time and zone; a time without a zone or with fractions of a second is refused.
// "2024-03-01T12:00:00+02:00" gives an offset of 7200 seconds and so 10:00 UTC. `*time` is written
// only on success.
bool parseISO8601DateTime(std::time_t* time, const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    // `%n` stores how many characters were consumed, 19 for a fully written date and time, and is
    // not counted in the result. Hence the comparison with 6, while `used` shows where the zone
    // begins.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
        6)
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 0)
        return false;
    const char* p = text.c_str() + used;
    const char* end = text.c_str() + text.size();
    long offset = 0;
    if (p < end && *p == 'Z')
        offset = 0;
    else if (p < end && (*p == '+' || *p == '-')) {
        const bool east = *p == '+';
        ++p;
        int hours = 0;
        int minutes = 0;
        if (!readTwoDigitNumber(&p, end, &hours))
            return false;
        // The minutes are optional and so is the colon: "+02", "+0200" and "+02:00" mean the same.
        if (p < end) {
            if (*p == ':')
                ++p;
            if (!readTwoDigitNumber(&p, end, &minutes) || minutes >= 60)
                return false;
        }
        // A zone east of Greenwich is ahead of UTC, so its offset is positive and gets subtracted
        // below: "+05:30" gives 19800.
        offset = (hours * 3600L + minutes * 60L) * (east ? 1 : -1);
    } else
        return false;
    // `timegm` reads these fields as UTC, so the computer's own time zone plays no part. It counts
    // years from 1900 and months from 0.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    *time = timegm(&parts) - offset;
    return true;
}

// Steps over price specifications of other types. Passing the last result as `after` gives the
// next one, which is how `readOffer` loops.
MicrodataNode findUnitPriceSpecification(MicrodataNode after, MicrodataNode offer)
{
    MicrodataNode found = findItemProperty(offer, after, "priceSpecification");
    while (found && getElementItemType(found) != kSchemaUnitPriceSpecification)
        found = findItemProperty(offer, found, "priceSpecification");
    return found;
}

// Goes through every property below the element, those of nested items included; a repeated name
// overwrites the earlier value. An unreadable price leaves the record's price as it was.
UNAOPriceSpecification readPriceSpecification(MicrodataNode element, MicrodataDoc document)
{
    UNAOPriceSpecification record;
    MicrodataNode property = nullptr;
    while ((property = findNextElementWithAttribute(property, element, "itemprop", nullptr, true))) {
        const std::string name = propertyName(property);
        const std::string value = getItemPropertyValue(property, document);
        if (name == "name")
            record.name = value;
        else if (name == "description")
            record.description = value;
        else if (name == "price") {
            float price = 0.0f;
            if (parsePrice(value, &price))
                record.price = price;
        } else if (name == "priceCurrency")
            record.priceCurrency = value;
        else if (name == "validFrom")
            record.validFromGiven = parseISO8601DateTime(&record.validFrom, value);
        else if (name == "validThrough")
            record.validThroughGiven = parseISO8601DateTime(&record.validThrough, value);
        else if (name == "priceType")
            record.suggestedRetailPrice = value == "SRP";
    }
    return record;
}

// Both ends of the period are included, and a bound that was not given does not restrict. A price
// of 0 is accepted, a price without a currency is not.
bool isPriceSpecificationCurrent(const UNAOPriceSpecification& record, std::time_t now)
{
    return record.price != kUNAOPriceNotGiven && record.price >= 0.0f && !record.priceCurrency.empty() &&
           (!record.validFromGiven || now >= record.validFrom) &&
           (!record.validThroughGiven || now <= record.validThrough);
}

// `all` keeps every item in reading order, while `byId` keeps the first item of each id. An item
// without an id is in `all` only.
void UNAOItemLists::add(const UNAOItemPtr& item)
{
    all.push_back(item);
    if (!item->getId().empty())
        byId.emplace(item->getId(), item);
}

void UNAOItemLists::remove(const UNAOItemPtr& item)
{
    // The item to go is nearly always the one read last: no other item of its
    // id was read before it unless that one is the one found by id.
    if (!all.empty() && all.back() == item) {
        // `byId` may point to an earlier item with the same id. That entry has to stay, so it is
        // erased only when it is this very item.
        all.pop_back();
        const auto it = byId.find(item->getId());
        if (it != byId.end() && it->second == item)
            byId.erase(it);
        return;
    }
    // The general case, for an item with others behind it. Only `all` and `byId` are updated here;
    // `readOffer` can rely on that because it fills `specialOffers` only after deciding to keep
    // the offer.
    all.erase(std::remove(all.begin(), all.end(), item), all.end());
    const auto it = byId.find(item->getId());
    if (it != byId.end() && it->second == item) {
        byId.erase(it);
        // The next item of the same id, in reading order, is the one found now.
        for (const auto& other : all) {
            if (other->getId() == item->getId()) {
                byId.emplace(other->getId(), other);
                break;
            }
        }
    }
}

void readMicrodataProduct(MicrodataNode element, MicrodataDoc document, UNAOItemLists& lists, std::time_t now)
{
    // The index covers the whole body and not just the element, since a referenced parent product
    // usually stands elsewhere in the page.
    ElementIndex index(bodyOf(element));
    readProductAt(element, document, index, lists, now, 0);
}

// False means that the page was refused or could not be parsed. True says nothing about finds: a
// page without items also returns true. An exception from a corrupt product passes through, and
// the lists then keep what was read before it.
bool readMicrodataPage(const std::string& source, UNAOItemLists& lists, std::time_t now)
{
    // The size is tested first, so an oversized page is not even scanned. The depth matters
    // because the attribute search and `appendValue` recurse once for each level of the tree.
    if (source.size() > kMaxMicrodataPageBytes || deepestNesting(source) > kMaxOpenElements)
        return false;
    // Decided for the page as a whole from its bytes; a character set that the page declares is
    // not consulted.
    const std::string page = validUTF8(source) ? source : latin1ToUTF8(source);

    TidyDocument tidy;
    tidyOptSetBool(tidy.doc, TidyPreserveEntities, yes);
    // Tidy normally tidies up the tree. Merging nested spans or divs, or dropping empty elements,
    // could remove exactly those elements that only carry microdata attributes.
    tidyOptSetInt(tidy.doc, TidyMergeSpans, TidyNoState);
    tidyOptSetInt(tidy.doc, TidyMergeDivs, TidyNoState);
    tidyOptSetBool(tidy.doc, TidyDropEmptyElems, no);
    tidyOptSetBool(tidy.doc, TidyDropEmptyParas, no);
    tidyOptSetBool(tidy.doc, TidyShowWarnings, no);
    tidyOptSetBool(tidy.doc, TidyQuiet, yes);
    // Collects Tidy's messages in the buffer instead of letting them go to the standard error
    // stream.
    if (tidySetErrorBuffer(tidy.doc, &tidy.messages) != 0)
        return false;
    // Only a negative result is a failure. Positive ones report warnings or errors that Tidy has
    // worked around, which is common in real pages.
    if (tidyParseString(tidy.doc, page.c_str()) < 0)
        return false;
    MicrodataNode body = tidyGetBody(tidy.doc);
    if (!body)
        return false;

    // Shared by all products of the page, so the ids are collected at most once and the serial
    // numbers run through the whole page.
    ElementIndex index(body);
    MicrodataNode product = findItemElement(nullptr, body, kSchemaProduct);
    if (!product)
        product = findItemElement(nullptr, body, kSchemaProductModel);
    while (product) {
        readProductAt(product, tidy.doc, index, lists, now, 0);
        // The search goes on inside the product just read, so products nested in it are found too.
        // Those already read by reference return at once because of their id.
        MicrodataNode next = product;
        do
            next = findNextElementWithAttribute(next, body, "itemscope", nullptr, true);
        while (next && !hasItemType(next, kSchemaProduct) && !hasItemType(next, kSchemaProductModel));
        product = next;
    }

    static const char* const kArticleTypes[] = {kSchemaArticle, kSchemaBlogPosting, kSchemaNewsArticle,
                                                kSchemaTechArticle};
    MicrodataNode article = nullptr;
    for (const char* type : kArticleTypes) {
        if ((article = findItemElement(nullptr, body, type)))
            break;
    }
    // Unlike products, articles are not checked for a known id: two with the same id both appear
    // in `news`, while `byId` keeps the first.
    while (article) {
        auto news = std::make_shared<UNAONewsArticle>(getElementId(article), getElementItemType(article));
        lists.add(news);
        lists.news.push_back(news);
        if (MicrodataNode p = findItemProperty(article, nullptr, "headline"))
            news->setHeadline(getItemPropertyValue(p, tidy.doc));
        if (MicrodataNode p = findItemProperty(article, nullptr, "description"))
            news->setDescription(getItemPropertyValue(p, tidy.doc));
        if (MicrodataNode p = findItemProperty(article, nullptr, "author")) {
            if (findItemProperty(p, nullptr, "name"))
                news->setAuthor(getItemPropertyValue(p, tidy.doc));
        }
        if (MicrodataNode p = findItemProperty(article, nullptr, "datePublished")) {
            // A date that cannot be read is not set, and the article stays in the lists.
            std::time_t published = 0;
            if (parseISO8601DateTime(&published, getItemPropertyValue(p, tidy.doc)))
                news->setDatePublished(published);
        }
        if (MicrodataNode p = findItemProperty(article, nullptr, "url"))
            news->setUrl(getItemPropertyValue(p, tidy.doc));
        MicrodataNode next = article;
        do
            next = findNextElementWithAttribute(next, body, "itemscope", nullptr, true);
        while (next && !hasItemType(next, kSchemaArticle) && !hasItemType(next, kSchemaBlogPosting) &&
               !hasItemType(next, kSchemaTechArticle) && !hasItemType(next, kSchemaNewsArticle));
        article = next;
    }
    return true;
}

} // namespace GUI
