#pragma once

#include <memory>

/// Holds the one weak self-pointer of an object owned by `std::shared_ptr`.
/// The first shared pointer that takes ownership of the object fills it in.
/// Only `EnableSharedFromThis` derives from it, always virtually, so that a
/// class with several `EnableSharedFromThis` bases has exactly one.
class EnableSharedFromThisInternal : public std::enable_shared_from_this<EnableSharedFromThisInternal>
{
public:
    virtual ~EnableSharedFromThisInternal() = default;
};

/// Lets an object shared by pointer hand out a typed shared pointer to
/// itself, even when it inherits this facility through several bases (all of
/// them then share the same self-pointer).
template <class T>
class EnableSharedFromThis : public virtual EnableSharedFromThisInternal
{
public:
    ~EnableSharedFromThis() override = default;

    /// A shared pointer to this object that shares ownership with its owners.
    /// Throws `std::bad_weak_ptr` when the object is not (or no longer) owned
    /// by a shared pointer, so constructors must not call it. Empty when the
    /// object is not a T.
    std::shared_ptr<T> sharedFromThis()
    {
        return std::dynamic_pointer_cast<T>(EnableSharedFromThisInternal::shared_from_this());
    }

    std::shared_ptr<const T> sharedFromThis() const
    {
        return std::dynamic_pointer_cast<const T>(EnableSharedFromThisInternal::shared_from_this());
    }
};
