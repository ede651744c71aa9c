/*
 * Checks that an object which inherits the facility through two bases hands out, from either base,
 * shared pointers that join its owner's control block, and that the call throws std::bad_weak_ptr
 * when no shared pointer owns the object.
 */
#include "foundation/EnableSharedFromThis.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class First : public EnableSharedFromThis<First>
{
public:
    int first = 1;
};

class Second : public EnableSharedFromThis<Second>
{
public:
    int second = 2;
};

// Inherits the facility through two bases; both must use one self-pointer.
class Both : public First, public Second
{};

bool sameOwner(const std::shared_ptr<const void>& a, const std::shared_ptr<const void>& b)
{
    // owner_before orders by control block, not by address, so the test holds even though the
    // First and Second parts of one Both lie at different addresses.
    return !a.owner_before(b) && !b.owner_before(a);
}

TEST(EnableSharedFromThis, BothBasesShareTheOwnersControlBlock)
{
    const auto owner = std::make_shared<Both>();
    First& asFirst = *owner;
    Second& asSecond = *owner;

    const std::shared_ptr<First> fromFirst = asFirst.sharedFromThis();
    const std::shared_ptr<Second> fromSecond = asSecond.sharedFromThis();
    ASSERT_TRUE(fromFirst);
    ASSERT_TRUE(fromSecond);
    EXPECT_EQ(fromFirst.get(), static_cast<First*>(owner.get()));
    EXPECT_EQ(fromSecond.get(), static_cast<Second*>(owner.get()));
    EXPECT_TRUE(sameOwner(fromFirst, owner));
    EXPECT_TRUE(sameOwner(fromSecond, owner));
    // owner, fromFirst and fromSecond make three; a base with a control block of its own would
    // leave the count lower.
    EXPECT_EQ(owner.use_count(), 3);

    const Both& constBoth = *owner;
    const std::shared_ptr<const Second> constSecond = static_cast<const Second&>(constBoth).sharedFromThis();
    EXPECT_TRUE(sameOwner(constSecond, owner));
}

TEST(EnableSharedFromThis, ObjectNotOwnedBySharedPointerThrowsBadWeakPtr)
{
    Both onStack;
    EXPECT_THROW(static_cast<First&>(onStack).sharedFromThis(), std::bad_weak_ptr);
    EXPECT_THROW(static_cast<Second&>(onStack).sharedFromThis(), std::bad_weak_ptr);

    const auto unique = std::make_unique<First>();
    EXPECT_THROW(unique->sharedFromThis(), std::bad_weak_ptr);
}

} // namespace
