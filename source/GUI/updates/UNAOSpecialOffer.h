#pragma once

#include "GUI/updates/UNAOItem.h"
#include "GUI/updates/UNAOProduct.h"

#include <ctime>
#include <memory>
#include <string>

namespace GUI
{

/// A date-time as the offer texts write it, in local time:
/// "hour:minute, weekday day month year" ("14:05, Tue 01 Dec 2026").
std::string formatOfferTime(std::time_t time);

/// A running special offer of a product: its price against the product's
/// regular price, name, description and period of validity (each end with a
/// mark whether the page gave it). Keeps its product weakly. The text
/// getters take the current time so that tests can fix it.
class UNAOSpecialOffer : public UNAOItem
{
public:
    UNAOSpecialOffer(std::string id, std::string itemType) : UNAOItem(std::move(id), std::move(itemType)) {}

    /// Resolves the product first; its regular price (when given) becomes the
    /// offer's, and its currency fills an empty one.
    void inheritProperties() override;

    /// Empties name and description, forgets the price and both times.
    void clear();

    std::string getTitle(std::time_t now = std::time(nullptr)) const;
    std::string getDescription(std::time_t now = std::time(nullptr)) const;
    /// "Get <product> for only $20.00 USD (save 33%)!"; the saving only when a
    /// regular price above the offer's is known.
    std::string getPriceText() const;
    /// When the offer runs: its start while it has not begun, else its end
    /// ("Hurry! " when two days or fewer are left).
    std::string getDatesText(std::time_t now = std::time(nullptr)) const;

    float getPrice() const { return price; }
    void setPrice(float value) { price = value; }
    float getRegularPrice() const { return regularPrice; }
    void setRegularPrice(float value) { regularPrice = value; }
    const std::string& getPriceCurrency() const { return priceCurrency; }
    void setPriceCurrency(std::string value) { priceCurrency = std::move(value); }
    const std::string& getName() const { return name; }
    void setName(std::string value) { name = std::move(value); }
    std::shared_ptr<UNAOProduct> getProduct() const { return product.lock(); }
    void setProduct(const std::shared_ptr<UNAOProduct>& value) { product = value; }
    const std::string& getDescriptionText() const { return description; }
    void setDescription(std::string value) { description = std::move(value); }
    bool hasValidFrom() const { return validFromGiven; }
    std::time_t getValidFrom() const { return validFrom; }
    void setValidFrom(std::time_t value, bool given)
    {
        validFrom = value;
        validFromGiven = given;
    }
    bool hasValidThrough() const { return validThroughGiven; }
    std::time_t getValidThrough() const { return validThrough; }
    void setValidThrough(std::time_t value, bool given)
    {
        validThrough = value;
        validThroughGiven = given;
    }

private:
    float price = kUNAOPriceNotGiven;
    float regularPrice = kUNAOPriceNotGiven;
    std::string priceCurrency;
    std::string name;
    std::weak_ptr<UNAOProduct> product;
    std::string description;
    std::time_t validFrom = 0;
    bool validFromGiven = false;
    std::time_t validThrough = 0;
    bool validThroughGiven = false;
};

} // namespace GUI
