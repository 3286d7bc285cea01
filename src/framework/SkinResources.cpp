/*
 * Holds the process's skin archive and standard images, and turns archive entries into GDI+
 * bitmaps. LoadBuiltinSkinImages loads the archive into SkinResources and records its state. It
 * then builds each entry name from fixed tables and decodes it through LoadEntry, GetSkinFile and
 * BytesToBitmap. The one-based accessors read the resulting tables back and give null outside
 * them. A reload first runs DisposeBuiltinSkinImages, so the old caption and scroll-bar bitmaps
 * are released before their slots are overwritten.
 */
#include "framework/SkinResources.h"

#include <string>

#include "framework/DrawnPicture.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

SkinResourcesRecord SkinResources;

namespace {

// Returns the element at a one-based position, or a value-initialised one outside the row. For
// example position 0 or size + 1 gives a null pointer, or an all-null inner array, which lets the
// nested lookups below pass the miss through to a null result.
template <typename Row>
auto At(const Row& row, int one_based) -> typename Row::value_type {
    if (one_based < 1 || one_based > static_cast<int>(row.size())) return {};
    return row[static_cast<size_t>(one_based - 1)];
}

// The slot is cleared after disposing, so disposing the same table twice does nothing the second
// time.
void Dispose(GpBitmap*& image) {
    if (image) GdipDisposeImage(image);
    image = nullptr;
}

// Entry names are written here in UTF-8 and stored in the archive in code page 936.
GpBitmap* LoadEntry(std::string_view utf8_name) {
    // The name is converted before the lookup because GetSkinFile matches names byte for byte in
    // the archive's code page.
    return BytesToBitmap(GetSkinFile(orvo::cp::Utf8ToAnsi(utf8_name)));
}

}  // namespace

GpBitmap* SkinResourcesRecord::CaptionImage(int row, int state) const {
    const auto images = At(captionImages, row);
    return At(images, state);
}

GpBitmap* SkinResourcesRecord::ScrollBarImage(int orientation, int part, int state) const {
    // An out-of-range orientation yields an all-null part table, so the two inner lookups also
    // return null.
    return At(At(At(scrollBarImages, orientation), part), state);
}

GpBitmap* SkinResourcesRecord::CheckBoxImage(int state, int mark) const {
    return At(At(checkBoxImages, state), mark);
}

GpBitmap* SkinResourcesRecord::RadioImage(int state, int mark) const {
    return At(At(radioImages, state), mark);
}

void DisposeBuiltinSkinImages() {
    for (auto& row : SkinResources.captionImages) {
        for (GpBitmap*& image : row) Dispose(image);
    }
    for (auto& orientation : SkinResources.scrollBarImages) {
        for (auto& part : orientation) {
            for (GpBitmap*& image : part) Dispose(image);
        }
    }
}

std::string SkinArchivePath() {
    return orvo::path::ProgramFolder() + "\\Bin\\res\\index.skn";
}

void LoadBuiltinSkinImages(std::string_view archive_path) {
    DisposeBuiltinSkinImages();
    // On a load failure every image stays null, since the caption and scroll-bar tables were just
    // cleared and nothing below runs.
    if (!SkinResources.archive.LoadFile(archive_path)) {
        SkinResources.archiveState = SkinArchiveState::kDamaged;
        return;  // nothing in it to decode
    }
    // FirstDamagedRecord gives 0 for an intact archive; a non-zero record marks the archive
    // damaged, yet decoding of the images still goes on below.
    if (const int record = SkinResources.archive.FirstDamagedRecord()) {
        OrvoLog("skin", "%s is damaged: the entry %s (record %d) does not unpack",
                orvo::path::ToNativePath(archive_path).c_str(),
                orvo::cp::AnsiToUtf8(SkinResources.archive.RecordName({.index = record})).c_str(), record);
        SkinResources.archiveState = SkinArchiveState::kDamaged;
    } else {
        SkinResources.archiveState = SkinArchiveState::kIntact;
    }

    // Row 5 is never loaded; row 6 (maximise) decodes the restore pictures into bitmaps of its own.
    static constexpr std::string_view kCaptionRows[7] = {"close", "Setting",   "reduction", "min",
                                                         "",      "reduction", "max"};
    for (int row = 0; row < 7; ++row) {
        if (kCaptionRows[row].empty()) continue;
        for (int state = 0; state < 3; ++state) {
            const std::string name =
                "\\win\\02\\skin_" + std::string(kCaptionRows[row]) + "_00" + std::to_string(state + 1) + ".png";
            // The loop indices are zero-based while CaptionImage takes one-based row and state.
            SkinResources.captionImages[static_cast<size_t>(row)][static_cast<size_t>(state)] = LoadEntry(name);
        }
    }

    static constexpr std::string_view kOrientations[2] = {"横向", "纵向"};
    static constexpr std::string_view kParts[3] = {"减少按钮", "滚动条体", "增加按钮"};
    static constexpr std::string_view kBarStates[3] = {"正常", "点燃", "按下"};
    for (size_t o = 0; o < 2; ++o) {
        for (size_t p = 0; p < 3; ++p) {
            for (size_t s = 0; s < 3; ++s) {
                // The three tables give 2 x 3 x 3 = 18 names, filled in the same orientation,
                // part, state order that ScrollBarImage reads one-based; these names carry no file
                // extension.
                const std::string name = "\\win\\滚动条_" + std::string(kOrientations[o]) + "_" +
                                         std::string(kParts[p]) + "_" + std::string(kBarStates[s]);
                SkinResources.scrollBarImages[o][p][s] = LoadEntry(name);
            }
        }
    }

    // The radio images are loaded before the check-box images.
    static constexpr std::string_view kMarks[2] = {"正常", "选中"};
    // The table is taken as auto&, so one lambda fills both 3 x 2 arrays, state outer and mark
    // inner, reusing the scroll-bar state names.
    const auto load_marks = [](std::string_view prefix, auto& table) {
        for (size_t s = 0; s < 3; ++s) {
            for (size_t m = 0; m < 2; ++m) {
                const std::string name =
                    "\\win\\" + std::string(prefix) + "_" + std::string(kBarStates[s]) + "_" + std::string(kMarks[m]);
                table[s][m] = LoadEntry(name);
            }
        }
    };
    load_marks("单选框", SkinResources.radioImages);
    load_marks("选择框", SkinResources.checkBoxImages);
}

orvo::Bytes GetSkinFile(std::string_view name, std::int32_t index, std::int32_t key_a, std::int32_t key_b) {
    SkinArchiveQuery query;
    // Only the first criterion that applies goes into the query. For example an empty name, index
    // 3 and key_a 7 look up by index 3 alone.
    if (!name.empty()) {
        query.name = name;
    } else if (index != 0) {
        query.index = index;
    } else if (key_a != 0) {
        query.keyA = key_a;
    } else if (key_b != 0) {
        query.keyB = key_b;
    } else {
        return {};
    }
    return SkinResources.archive.RecordData(query);
}

GpBitmap* BytesToBitmap(std::span<const std::uint8_t> bytes, std::optional<std::int32_t> width,
                        std::optional<std::int32_t> height) {
    // Drawn at a known size, the picture is decoded for it.
    const bool sized = width && height;
    // With either size absent, both are passed to the decoder as 0, not just the missing one.
    const DrawnPicture picture = DecodePictureForSize(bytes, sized ? *width : 0, sized ? *height : 0);
    UINT decoded_width = 0;
    UINT decoded_height = 0;
    // A null picture leaves both decoded sizes 0, so any size not given reaches RedrawnBitmap as
    // 0.
    if (picture.bitmap) {
        GdipGetImageWidth(picture.bitmap.get(), &decoded_width);
        GdipGetImageHeight(picture.bitmap.get(), &decoded_height);
    }
    // An absent size falls back to the decoded one, so a single given size is kept while the other
    // comes from the picture.
    return RedrawnBitmap(picture.bitmap.get(), width.value_or(static_cast<std::int32_t>(decoded_width)),
                         height.value_or(static_cast<std::int32_t>(decoded_height)));
}
