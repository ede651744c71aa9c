#pragma once

#include "GUI/updates/UNAOProduct.h"

#include <ctime>
#include <string>

namespace GUI
{

/// One unit price of an offer (a UnitPriceSpecification item) as the page gives it: texts,
/// price (not given: `kUNAOPriceNotGiven`), currency, period of validity
/// with marks whether each end was given, and whether it is the suggested
/// retail price ("SRP").
struct UNAOPriceSpecification
{
    std::string name;
    std::string description;
    float price = kUNAOPriceNotGiven;
    std::string priceCurrency;
    std::time_t validFrom = 0;
    bool validFromGiven = false;
    std::time_t validThrough = 0;
    bool validThroughGiven = false;
    bool suggestedRetailPrice = false;
};

} // namespace GUI
