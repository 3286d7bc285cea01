/*
 * A least-recently-used store of decoded tile covers: a map by stored picture holds each cover and
 * its place in a use list, which Find and Keep splice to the front.
 */
#include "views/TileCoverCache.h"

#include <utility>

TileCoverCache::TileCoverCache(std::size_t capacity) : m_capacity(capacity) {}

const OwnedBitmap* TileCoverCache::Find(const StoredPicture& picture) {
    const auto found = m_covers.find(picture);
    if (found == m_covers.end()) return nullptr;
    m_uses.splice(m_uses.begin(), m_uses, found->second.use);
    return &found->second.cover;
}

void TileCoverCache::Keep(const StoredPicture& picture, OwnedBitmap cover) {
    if (const auto found = m_covers.find(picture); found != m_covers.end()) {
        found->second.cover = std::move(cover);
        m_uses.splice(m_uses.begin(), m_uses, found->second.use);
        return;
    }
    m_uses.push_front(picture);
    m_covers.emplace(picture, Entry{std::move(cover), m_uses.begin()});
    while (m_covers.size() > m_capacity) {
        // The map entry is erased before pop_back destroys the key that back() refers to; with
        // capacity 0 even the picture just kept is dropped.
        m_covers.erase(m_uses.back());
        m_uses.pop_back();
    }
}

void TileCoverCache::Clear() {
    m_covers.clear();
    m_uses.clear();
}
