/*
 * Keeps the blurred backgrounds of the last kKeptCoverBackgrounds pictures in a deque ordered by
 * last use, so that a repeated picture skips MakeBlurredBackground. A lookup hashes the picture,
 * then scans under s_mutex, matching the hash first and then the bytes. A hit moves to the front.
 * A miss makes the background with no lock held, then pushes it to the front and drops the back
 * entry once there are more than the limit.
 */
#include "shell/CoverBackgroundCache.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>

#include "shell/CoverImages.h"

namespace {

struct KeptBackground {
    std::uint64_t hash = 0;
    orvo::Bytes picture;
    orvo::Bytes background;
};

std::mutex s_mutex;
std::deque<KeptBackground> s_kept;  // the most recently used first

// FNV-1a over the bytes.
std::uint64_t HashOf(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
    return hash;
}

}  // namespace

orvo::Bytes BlurredBackgroundFor(std::span<const std::uint8_t> picture) {
    const std::uint64_t hash = HashOf(picture);
    {
        std::lock_guard lock(s_mutex);
        const auto hit = std::find_if(s_kept.begin(), s_kept.end(), [&](const KeptBackground& kept) {
            return kept.hash == hash && std::ranges::equal(kept.picture, picture);
        });
        if (hit != s_kept.end()) {
            // The hit is moved out and pushed to the front so that the back entry is always the
            // one unused longest, and it is what pop_back removes.
            KeptBackground found = std::move(*hit);
            s_kept.erase(hit);
            s_kept.push_front(std::move(found));
            return s_kept.front().background;
        }
    }
    orvo::Bytes background = MakeBlurredBackground(picture);
    // A picture that gives no background is not kept: it is tried again at its next play.
    if (background.empty()) return {};
    std::lock_guard lock(s_mutex);
    s_kept.push_front(KeptBackground{hash, orvo::Bytes(picture.begin(), picture.end()), background});
    if (s_kept.size() > static_cast<std::size_t>(kKeptCoverBackgrounds)) s_kept.pop_back();
    return background;
}
