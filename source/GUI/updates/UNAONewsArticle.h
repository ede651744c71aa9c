#pragma once

#include "GUI/updates/UNAOItem.h"

#include <ctime>
#include <string>

namespace GUI
{

/// A news article of the maker's page (an Article, BlogPosting, NewsArticle
/// or TechArticle): headline, description, author, publication time (with a
/// mark whether the page gave it) and address. Refers to no other item.
class UNAONewsArticle : public UNAOItem
{
public:
    UNAONewsArticle(std::string id, std::string itemType) : UNAOItem(std::move(id), std::move(itemType)) {}

    const std::string& getHeadline() const { return headline; }
    void setHeadline(std::string value) { headline = std::move(value); }
    const std::string& getDescription() const { return description; }
    void setDescription(std::string value) { description = std::move(value); }
    const std::string& getAuthor() const { return author; }
    void setAuthor(std::string value) { author = std::move(value); }
    bool hasDatePublished() const { return datePublishedGiven; }
    std::time_t getDatePublished() const { return datePublished; }
    void setDatePublished(std::time_t value)
    {
        datePublished = value;
        datePublishedGiven = true;
    }
    const std::string& getUrl() const { return url; }
    void setUrl(std::string value) { url = std::move(value); }

private:
    std::string headline;
    std::string description;
    std::string author;
    std::time_t datePublished = 0;
    bool datePublishedGiven = false;
    std::string url;
};

} // namespace GUI
