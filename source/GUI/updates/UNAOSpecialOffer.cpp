#include "GUI/updates/UNAOSpecialOffer.h"

#include "networking/NetworkingText.h"

#include <cstdio>

namespace GUI
{

namespace
{

using Networking::translate;

std::tm localTime(std::time_t time)
{
    std::tm parts{};
    localtime_r(&time, &parts);
    return parts;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
long daysFromCivil(long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long>(dayOfEra) - 719468;
}

// Whether the end lies at most two calendar days ahead (less than a month
// and at most two days, counted on the local dates alone); an end already
// passed counts too.
bool endsWithinTwoDays(std::time_t now, std::time_t end)
{
    const std::tm from = localTime(now);
    const std::tm to = localTime(end);
    const long dayCount =
        daysFromCivil(to.tm_year + 1900L, static_cast<unsigned>(to.tm_mon + 1), static_cast<unsigned>(to.tm_mday)) -
        daysFromCivil(from.tm_year + 1900L, static_cast<unsigned>(from.tm_mon + 1),
                      static_cast<unsigned>(from.tm_mday));
    return dayCount <= 2;
}

} // namespace

std::string formatOfferTime(std::time_t time)
{
    const std::tm parts = localTime(time);
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%H:%M, %a %d %b %Y", &parts);
    return std::string(text, length);
}

void UNAOSpecialOffer::inheritProperties()
{
    const std::shared_ptr<UNAOProduct> owner = product.lock();
    if (!owner)
        return;
    owner->resolve();
    if (owner->getPrice() != kUNAOPriceNotGiven)
        regularPrice = owner->getPrice();
    if (priceCurrency.empty())
        priceCurrency = owner->getPriceCurrency();
}

void UNAOSpecialOffer::clear()
{
    name.clear();
    description.clear();
    price = kUNAOPriceNotGiven;
    validFromGiven = false;
    validThroughGiven = false;
}

std::string UNAOSpecialOffer::getPriceText() const
{
    std::string text;
    const std::shared_ptr<UNAOProduct> owner = product.lock();
    if (owner && !owner->getName().empty())
        text = translate("Get ") + owner->getName();
    else
        // Without a product name the sentence still needs a subject.
        text = translate("Now");
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(price));
    text += translate(" for only $") + number + " " + priceCurrency;
    // A saving only against a known regular price above the offer's: without
    // one the formula would claim 100 % or divide by zero.
    if (regularPrice != kUNAOPriceNotGiven && regularPrice > price && regularPrice > 0.0f) {
        const float saving = (regularPrice - price) / regularPrice * 100.0f + 0.5f;
        text += translate(" (save ") + std::to_string(static_cast<int>(saving)) + "%)";
    }
    return text + "!";
}

std::string UNAOSpecialOffer::getDatesText(std::time_t now) const
{
    std::string text;
    if (validFromGiven && now < validFrom) {
        text = translate("Offer runs from ") + formatOfferTime(validFrom);
        if (!validThroughGiven)
            return text + translate(" (local time).");
        text += translate(" through to ");
    } else {
        // An offer that has begun and names no end has no dates worth telling.
        if (!validThroughGiven)
            return std::string();
        if (endsWithinTwoDays(now, validThrough))
            text = "Hurry! ";
        text += translate("Offer ends ");
    }
    return text + formatOfferTime(validThrough) + translate(" (local time).");
}

std::string UNAOSpecialOffer::getTitle(std::time_t now) const
{
    std::string title = name.empty() ? std::string("Special Offer") : name;
    if (description.empty()) {
        title += ": ";
        if ((validFromGiven || validThroughGiven) && !getDatesText(now).empty())
            title += getPriceText();
    }
    return title;
}

std::string UNAOSpecialOffer::getDescription(std::time_t now) const
{
    if (!description.empty())
        return description;
    if (validFromGiven || validThroughGiven) {
        std::string dates = getDatesText(now);
        if (!dates.empty())
            return dates;
    }
    return getPriceText();
}

} // namespace GUI
