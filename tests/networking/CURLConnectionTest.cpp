#include "networking/CURLConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using Networking::CURLConnection;

TEST(CURLConnection, Escape_EncodesAllButUnreservedBytes)
{
    CURLConnection connection;
    EXPECT_EQ(connection.escape("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(connection.escape("a b&c=d/\xc3\xbc"), "a%20b%26c%3Dd%2F%C3%BC");
    EXPECT_EQ(connection.escape(""), "");
}

TEST(CURLConnection, IdleConnection_RefusesCancelAndIsDestroyedAtOnce)
{
    const auto begin = std::chrono::steady_clock::now();
    auto connection = std::make_unique<CURLConnection>();
    EXPECT_FALSE(connection->isBusy());
    EXPECT_EQ(connection->getResultCode(), 0);
    EXPECT_FALSE(connection->cancel());
    connection.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
}

TEST(CURLConnection, DefaultLimits_EndATrickleAndBoundEveryRequest)
{
    const CURLConnection::TransferLimits limits;
    // A peer sending two bytes a second stays under the floor, and a faster
    // trickle still meets a finite total time-out (0 would mean none).
    EXPECT_GT(limits.lowSpeedBytesPerSecond, 2);
    EXPECT_GT(limits.lowSpeedSeconds, 0);
    EXPECT_GT(limits.totalTimeoutMs, 0);
    EXPECT_LE(limits.totalTimeoutMs, 10 * 60 * 1000);
}
