#pragma once
// The skin archive and the toolkit's standard images, decoded at start-up; every skin file the
// programs use comes from the archive through GetSkinFile. Only captionImages is read after start-up.
// Threads: written by start-up on the UI thread, then only read there. No locks.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/Bytes.h"
#include "framework/SkinArchive.h"
#include "platform/gdiplus/Gdiplus.h"

// Every image is a GDI+ bitmap owned by the record, or null when nothing was loaded. The accessors
// are one-based, as the tables are ([row, state], [orientation, part, state], [state, mark]), and
// give null outside them.
// What the start-up load found of the skin archive.
enum class SkinArchiveState {
    kNotLoaded,
    kIntact,
    kDamaged,  // missing, unreadable, cut or with an entry that does not unpack (logged once)
};

struct SkinResourcesRecord {
    SkinArchive archive;
    SkinArchiveState archiveState = SkinArchiveState::kNotLoaded;
    // Row = caption-button kind 1..7 (row 5 is never loaded), state 1 normal, 2 hover, 3 pressed.
    std::array<std::array<GpBitmap*, 3>, 7> captionImages{};
    // Orientation 1 horizontal, 2 vertical; part 1 decrease button, 2 bar body, 3 increase button;
    // state 1 normal, 2 hot, 3 pressed.
    std::array<std::array<std::array<GpBitmap*, 3>, 3>, 2> scrollBarImages{};
    // State 1 normal, 2 hot, 3 pressed; mark 1 unchecked, 2 checked.
    std::array<std::array<GpBitmap*, 2>, 3> checkBoxImages{};
    std::array<std::array<GpBitmap*, 2>, 3> radioImages{};

    GpBitmap* CaptionImage(int row, int state) const;
    GpBitmap* ScrollBarImage(int orientation, int part, int state) const;
    GpBitmap* CheckBoxImage(int state, int mark) const;
    GpBitmap* RadioImage(int state, int mark) const;
};

extern SkinResourcesRecord SkinResources;

// The installation's skin archive: program folder + "\Bin\res\index.skn".
std::string SkinArchivePath();

// Disposes the caption and scroll-bar images, loads and checks the archive (path in the ANSI code
// page) and decodes every standard image at its own size. An archive that fails to load or holds an
// entry that does not unpack is left for the installation check to report (archiveState); one that
// fails to load leaves the images 0 without trying them.
void LoadBuiltinSkinImages(std::string_view archive_path);
// Disposes and clears captionImages and scrollBarImages (the check-box and radio images stay).
void DisposeBuiltinSkinImages();

// The bytes of one archive entry by exactly one criterion, the first that applies: a non-empty name
// (code page 936, matched byte for byte), else a non-zero one-based index, else key a, else key b.
// Empty bytes when nothing applies or nothing matches.
orvo::Bytes GetSkinFile(std::string_view name, std::int32_t index = 0, std::int32_t key_a = 0, std::int32_t key_b = 0);

// A fresh 32bppARGB (not premultiplied) bitmap owned by the caller (GdipDisposeImage), the image
// redrawn into it with high-quality bicubic scaling at the given size (absent: the image's own).
// With both sizes given the picture is decoded for them, at no less than that size where it is
// larger (DecodePictureForSize), so a large photo drawn small costs what is drawn.
// Undecodable bytes, and a picture the decoder refuses for its size or its cost (over orvo::codec's
// picture bound, refused before its pixels are allocated, or a JPEG of too many scans, with the
// decoder's log line), give a blank bitmap when both sizes are given, else null. A JPEG over the
// bound comes scaled down within it.
GpBitmap* BytesToBitmap(std::span<const std::uint8_t> bytes, std::optional<std::int32_t> width = std::nullopt,
                        std::optional<std::int32_t> height = std::nullopt);
