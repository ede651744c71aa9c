#pragma once

#include <exception>
#include <string>

/// Kinds of `Exception`; the first three have their own standard title.
enum ExceptionKind
{
    ET_OUT_OF_MEMORY = 0,
    ET_NULL_POINTER = 1,
    ET_INVALID_PARAMETERS = 2,
    ET_UNKNOWN = 3
};

/// The one exception base of Lumaret. Thrown by value as its most derived
/// class and caught by reference to `Exception`.
///
/// The title is the headline shown to the user; the details name the failing
/// operation by its qualified name ("NULL pointer passed to
/// ProcessingEngine::Image::genRotationMatrix2x2") and are shown only by
/// diagnostic views. Texts are stored exactly as the thrower passes them.
///
/// It is a `std::exception` so that reporters that know no other kind (the
/// toolkit's handler of an exception that ends its event loop, the C++
/// runtime's report of one that leaves a thread, the test framework) tell its
/// text rather than an exception of unknown type.
class Exception : public std::exception
{
public:
    /// Kind `ET_UNKNOWN`. A null details pointer stores empty details.
    Exception(const char* title, const char* details);
    Exception(const std::string& title, const std::string& details);

    /// The title is the standard title of the kind (0, 1 and 2 have their own,
    /// every other value "An unknown error occurred"); the kind is stored
    /// unchanged.
    Exception(int kind, const char* details);
    Exception(int kind, const std::string& details);

    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual ~Exception() = default;

    virtual const std::string& getTitle() const;
    virtual bool hasDetails() const;
    /// The details, or the title when there are none: never empty when the
    /// title is not.
    virtual const std::string& getDetails() const;

    int getKind() const { return kind; }

    /// What a report of this exception tells: the title, then, after
    /// `separator`, the details when they add something to it (not empty
    /// and not the title again). The one rule of every report.
    std::string describe(const std::string& separator) const;
    /// `describe(": ")`.
    const char* what() const noexcept override;

    /// The standard title of a kind, as the kind constructor uses it.
    static const char* standardTitle(int kind);

private:
    std::string title;
    std::string details;
    int kind;
    /// `describe(": ")`, made once: `what` cannot fail.
    std::string whole;
};
