/*
 * Checks which entries a cache gives up when a limit on count or on total cost is passed, and that
 * its totals stay right when entries are replaced, refused or removed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Cache.h"

using platform::Cache;

TEST(Cache, countLimitEvictsTheLeastRecentlyUsed) {
    Cache<std::string, int> cache;
    cache.setCountLimit(2);
    cache.setObject("a", 1);
    cache.setObject("b", 2);
    EXPECT_EQ(cache.object("a"), 1);  // "a" is now the most recent
    cache.setObject("c", 3);
    // Reading "a" moved it ahead of "b", so the third entry pushes out "b".
    EXPECT_EQ(cache.object("b"), std::nullopt);
    EXPECT_EQ(cache.object("a"), 1);
    EXPECT_EQ(cache.object("c"), 3);
    EXPECT_EQ(cache.count(), 2u);
}

TEST(Cache, costLimitCountsReplacedEntriesOnce) {
    Cache<int, std::string> cache;
    cache.setTotalCostLimit(10);
    cache.setObject(1, "one", 4);
    cache.setObject(2, "two", 4);
    cache.setObject(1, "uno", 5);  // replaces, and is now the most recent
    EXPECT_EQ(cache.totalCost(), 9u);
    // The total would be 4 + 5 + 3 = 12, over 10. Key 2 is now the oldest, so it goes and 8
    // remains.
    cache.setObject(3, "three", 3);
    EXPECT_EQ(cache.object(2), std::nullopt);
    EXPECT_EQ(cache.object(1), "uno");
    EXPECT_EQ(cache.totalCost(), 8u);

    cache.setObject(4, "too big", 11);  // over the limit on its own: not kept
    EXPECT_EQ(cache.object(4), std::nullopt);
    cache.removeAllObjects();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}
