// The group list's count of song paths: each path kept once with its holders, found again after
// any mix of adds and releases (the table grows and moves entries back when one goes), and an entry
// keeps its address while it is held.
#include "views/PathCounts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

TEST(PathCountsTest, APathIsKeptOnceWhileHeldAndGoesWithItsLastHolder) {
    PathCounts counts;
    EXPECT_FALSE(counts.Contains("a"));
    const PathCounts::Entry* first = counts.Add("D:\\Music\\a.mp3");
    const PathCounts::Entry* again = counts.Add("D:\\Music\\a.mp3");
    const PathCounts::Entry* empty = counts.Add("");
    EXPECT_EQ(first, again) << "one entry for every holder";
    EXPECT_EQ(PathCounts::PathOf(*first), "D:\\Music\\a.mp3");
    EXPECT_EQ(counts.CountOf("D:\\Music\\a.mp3"), 2u);
    EXPECT_TRUE(counts.Contains("")) << "an empty path is a path";
    EXPECT_EQ(counts.Size(), 2u);

    counts.Release(first);
    EXPECT_EQ(counts.CountOf("D:\\Music\\a.mp3"), 1u);
    counts.Release(again);
    EXPECT_FALSE(counts.Contains("D:\\Music\\a.mp3"));
    counts.Release(nullptr);
    counts.Release(empty);
    EXPECT_EQ(counts.Size(), 0u);
}

TEST(PathCountsTest, ManyPathsAddedAndReleasedInAnyOrderAreCountedAsAMapCountsThem) {
    PathCounts counts;
    std::map<std::string, std::uint32_t> expected;
    std::map<std::string, const PathCounts::Entry*> entries;
    std::vector<const PathCounts::Entry*> held;
    for (int i = 0; i < 5000; ++i) {
        // Every path twice and every third one a third time, so that releases leave some behind.
        const std::string path = "/music/group" + std::to_string(i % 7) + "/song" + std::to_string(i) + ".flac";
        for (int holder = 0; holder < (i % 3 == 0 ? 3 : 2); ++holder) {
            const PathCounts::Entry* entry = counts.Add(path);
            if (entries.count(path)) {
                EXPECT_EQ(entries[path], entry) << "an entry moves while held: " << path;
            }
            entries[path] = entry;
            held.push_back(entry);
            ++expected[path];
        }
    }
    // Release every other holder from the middle outwards: entries go from every part of the table.
    for (std::size_t i = held.size() / 2, j = held.size() / 2 + 1; i > 0 || j < held.size();) {
        if (i > 0 && (--i % 2 == 0)) {
            const std::string path(PathCounts::PathOf(*held[i]));
            counts.Release(held[i]);
            if (--expected[path] == 0) expected.erase(path);
        }
        if (j < held.size() && (j++ % 2 == 1)) {
            const std::string path(PathCounts::PathOf(*held[j - 1]));
            counts.Release(held[j - 1]);
            if (--expected[path] == 0) expected.erase(path);
        }
    }
    EXPECT_EQ(counts.Size(), expected.size());
    for (const auto& [path, count] : entries) {
        const auto found = expected.find(path);
        EXPECT_EQ(counts.CountOf(path), found == expected.end() ? 0u : found->second) << path;
    }
    counts.Clear();
    EXPECT_EQ(counts.Size(), 0u);
    EXPECT_FALSE(counts.Contains("/music/group0/song0.flac"));
    EXPECT_EQ(counts.CountOf(PathCounts::PathOf(*counts.Add("x"))), 1u) << "usable after Clear";
}
