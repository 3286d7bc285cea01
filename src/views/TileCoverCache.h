#pragma once
// TileCoverCache: the album grid's decoded tile pictures by the stored picture they were made from, kept
// while the grid is cleared and filled again (a group switch, a refresh) so that coming back shows them
// without reading or decoding the files again. Bounded by a number of pictures, the least recently used
// going first; a picture of tile size costs the same whatever the size of its file.
// Threads: the UI thread only (the grid's).

#include <cstddef>
#include <list>
#include <map>

#include "framework/OwnedBitmap.h"
#include "framework/StoredPicture.h"

class TileCoverCache {
  public:
    explicit TileCoverCache(std::size_t capacity);
    TileCoverCache(const TileCoverCache&) = delete;
    TileCoverCache& operator=(const TileCoverCache&) = delete;

    // The picture made from these bytes, now the most recently used; nullptr when none is kept. A kept
    // null bitmap means the file did not read or decode: it is not tried again until it changes.
    const OwnedBitmap* Find(const StoredPicture& picture);
    // Keeps the picture as the most recently used (replacing one kept for the same file version), then
    // drops the least recently used beyond the capacity.
    void Keep(const StoredPicture& picture, OwnedBitmap cover);
    // Whether a picture (or the failure) of that file version is kept; the order of use stays.
    bool Contains(const StoredPicture& picture) const { return m_covers.contains(picture); }
    std::size_t Count() const { return m_covers.size(); }
    void Clear();

  private:
    struct Entry {
        OwnedBitmap cover;
        std::list<StoredPicture>::iterator use;
    };
    std::size_t m_capacity;
    std::map<StoredPicture, Entry> m_covers;
    std::list<StoredPicture> m_uses;  // the most recently used first
};
