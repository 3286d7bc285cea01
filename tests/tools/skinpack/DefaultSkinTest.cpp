// The default skin as built: every manifest entry is in the archive under its CP936 name, and its bytes
// decode at the size the manifest gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ImageCodec.h"
#include "Manifest.h"
#include "framework/SkinArchive.h"
#include "platform/gdiplus/codec/ImageCodec.h"
#include "platform/kernel/CodePage.h"

namespace {

using orvo::skinpack::Format;

// Every entry the two programs read from the skin archive, by the names they use.
const char* const kEntriesTheProgramsRead[] = {
    "\\a\\knob1.png",
    "\\a\\knob2.png",
    "\\a\\light.png",
    "\\a\\logo.png",
    "\\a\\mc.png",
    "\\a\\paybj.png",
    "\\a\\s1.png",
    "\\a\\s2.png",
    "\\a\\tj.png",
    "\\a\\vinyl.png",
    "\\b\\00143[87x87x8BPP].png",
    "\\b\\00144[87x87x8BPP].png",
    "\\b\\amh_1.png",
    "\\b\\amh_2.png",
    "\\b\\eq.png",
    "\\b\\musical121.png",
    "\\b\\skn.png",
    "\\c\\ax_0.png",
    "\\c\\ax_5.png",
    "\\d\\icon_0101.png",
    "\\d\\icon_0102.png",
    "\\d\\icon_0301.png",
    "\\d\\icon_0302.png",
    "\\d\\icon_0401.png",
    "\\d\\icon_0402.png",
    "\\d\\icon_0501.png",
    "\\d\\icon_0502.png",
    "\\icons\\album.png",
    "\\icons\\asit.png",
    "\\icons\\dish.png",
    "\\icons\\icon_32.ico",
    "\\icons\\logo.png",
    "\\icons\\logo2.png",
    "\\icons\\love.jpg",
    "\\icons\\music.jpg",
    "\\icons\\out.TXT",
    "\\list\\1b.png",
    "\\list\\1t.png",
    "\\list\\j.png",
    "\\list\\j2.png",
    "\\list\\mo.png",
    "\\list\\mo_.png",
    "\\list\\s1.png",
    "\\list\\sc.png",
    "\\list\\xh1.png",
    "\\list\\xh2.png",
    "\\men\\e7u.png",
    "\\men\\purple_1.png",
    "\\men\\purple_2.png",
    "\\menu\\Back_hover.png",
    "\\menu\\Back_normal.png",
    "\\menu\\Delete.png",
    "\\menu\\Delete1.png",
    "\\menu\\Exit.png",
    "\\menu\\Forward_hover.png",
    "\\menu\\Forward_normal.png",
    "\\menu\\Help.png",
    "\\menu\\Lock.png",
    "\\menu\\Pause_hover.png",
    "\\menu\\Pause_normal.png",
    "\\menu\\Play_hover.png",
    "\\menu\\Play_normal.png",
    "\\menu\\Settings.png",
    "\\menu\\Update.png",
    "\\menu\\Yes.png",
    "\\menu\\ln.png",
    "\\menu\\lo.png",
    "\\menu\\lrc.png",
    "\\pay\\wnext.png",
    "\\pay\\wnexth.png",
    "\\pay\\wpause.png",
    "\\pay\\wpauseh.png",
    "\\pay\\wplay.png",
    "\\pay\\wplayh.png",
    "\\pay\\wprev.png",
    "\\pay\\wprevh.png",
    "\\skn\\by.jpg",
    "\\win\\01\\skin_close_001.png",
    "\\win\\01\\skin_close_002.png",
    "\\win\\02\\skin_Setting_001.png",
    "\\win\\02\\skin_Setting_002.png",
    "\\win\\02\\skin_Setting_003.png",
    "\\win\\02\\skin_close_001.png",
    "\\win\\02\\skin_close_002.png",
    "\\win\\02\\skin_close_003.png",
    "\\win\\02\\skin_max_001.png",
    "\\win\\02\\skin_max_002.png",
    "\\win\\02\\skin_max_003.png",
    "\\win\\02\\skin_min_001.png",
    "\\win\\02\\skin_min_002.png",
    "\\win\\02\\skin_min_003.png",
    "\\win\\02\\skin_reduction_001.png",
    "\\win\\02\\skin_reduction_002.png",
    "\\win\\02\\skin_reduction_003.png",
    "\\win\\Voice0.png",
    "\\win\\Voice1.png",
    "\\win\\Voice2.png",
    "\\win\\单选框_按下_正常",
    "\\win\\单选框_按下_选中",
    "\\win\\单选框_正常_正常",
    "\\win\\单选框_正常_选中",
    "\\win\\单选框_点燃_正常",
    "\\win\\单选框_点燃_选中",
    "\\win\\滚动条_横向_减少按钮_按下",
    "\\win\\滚动条_横向_减少按钮_正常",
    "\\win\\滚动条_横向_减少按钮_点燃",
    "\\win\\滚动条_横向_增加按钮_按下",
    "\\win\\滚动条_横向_增加按钮_正常",
    "\\win\\滚动条_横向_增加按钮_点燃",
    "\\win\\滚动条_横向_滚动条体_按下",
    "\\win\\滚动条_横向_滚动条体_正常",
    "\\win\\滚动条_横向_滚动条体_点燃",
    "\\win\\滚动条_纵向_减少按钮_按下",
    "\\win\\滚动条_纵向_减少按钮_正常",
    "\\win\\滚动条_纵向_减少按钮_点燃",
    "\\win\\滚动条_纵向_增加按钮_按下",
    "\\win\\滚动条_纵向_增加按钮_正常",
    "\\win\\滚动条_纵向_增加按钮_点燃",
    "\\win\\滚动条_纵向_滚动条体_按下",
    "\\win\\滚动条_纵向_滚动条体_正常",
    "\\win\\滚动条_纵向_滚动条体_点燃",
    "\\win\\选择框_按下_正常",
    "\\win\\选择框_按下_选中",
    "\\win\\选择框_正常_正常",
    "\\win\\选择框_正常_选中",
    "\\win\\选择框_点燃_正常",
    "\\win\\选择框_点燃_选中",
};

const std::filesystem::path kManifest = std::filesystem::path(ORVO_SOURCE_DIR) / "skin" / "default" / "manifest.txt";

class DefaultSkin : public ::testing::Test {
  protected:
    // The archive is loaded once for the suite; each test checks s_loaded, so a failed load fails
    // every test and names the archive path.
    static void SetUpTestSuite() {
        s_archive = new SkinArchive;
        s_loaded = s_archive->LoadFile(DEFAULT_SKIN_ARCHIVE);
    }
    static void TearDownTestSuite() {
        delete s_archive;
        s_archive = nullptr;
    }
    static SkinArchive* s_archive;
    static bool s_loaded;
};

SkinArchive* DefaultSkin::s_archive = nullptr;
bool DefaultSkin::s_loaded = false;

TEST_F(DefaultSkin, EveryManifestEntryDecodesAtItsSize) {
    ASSERT_TRUE(s_loaded) << DEFAULT_SKIN_ARCHIVE;
    std::string error;
    const auto manifest = orvo::skinpack::ReadManifest(kManifest, error);
    ASSERT_TRUE(manifest) << error;
    // Equal counts, together with each manifest name being found below, mean the archive holds no
    // entry the manifest lacks.
    EXPECT_EQ(s_archive->Count(), static_cast<int>(manifest->entries.size()));
    for (const auto& entry : manifest->entries) {
        // Manifest names are UTF-8, and the archive is searched under their ANSI code-page form.
        const orvo::Bytes bytes = s_archive->RecordData({.name = orvo::cp::Utf8ToAnsi(entry.name)});
        // An empty result is taken as a missing entry, and the assertion stops the test at the
        // first missing name.
        ASSERT_FALSE(bytes.empty()) << entry.name;
        switch (entry.format) {
            case Format::Png: {
                const auto image = orvo::skinpack::DecodePng(bytes);
                ASSERT_TRUE(image) << entry.name;
                EXPECT_EQ(image->width, entry.sizes[0].width) << entry.name;
                EXPECT_EQ(image->height, entry.sizes[0].height) << entry.name;
                break;
            }
            case Format::Jpeg: {
                const auto image = orvo::skinpack::DecodeJpeg(bytes);
                ASSERT_TRUE(image) << entry.name;
                EXPECT_EQ(image->width, entry.sizes[0].width) << entry.name;
                EXPECT_EQ(image->height, entry.sizes[0].height) << entry.name;
                break;
            }
            case Format::Ico: {
                const auto images = orvo::skinpack::DecodeIco(bytes);
                ASSERT_TRUE(images) << entry.name;
                // Every size the manifest lists must have exactly one decoded image.
                ASSERT_EQ(images->size(), entry.sizes.size()) << entry.name;
                for (size_t i = 0; i < images->size(); ++i) {
                    // Images are matched to sizes by position, so the manifest lists an icon's
                    // sizes in the order the file holds them.
                    EXPECT_EQ((*images)[i].width, entry.sizes[i].width) << entry.name;
                }
                break;
            }
            // Plain files are only required to be present and non-empty.
            case Format::File:
                break;
            case Format::Text936: {
                // CP936 text: it converts without loss and holds no zero byte.
                const std::string text(bytes.begin(), bytes.end());
                // Converting to UTF-8 and back must give the same bytes, which fails for byte
                // sequences the code page cannot map.
                EXPECT_EQ(orvo::cp::Utf8ToAnsi(orvo::cp::AnsiToUtf8(text)), text) << entry.name;
                EXPECT_EQ(text.find('\0'), std::string::npos) << entry.name;
                break;
            }
        }
    }
}

TEST_F(DefaultSkin, HoldsEveryEntryTheProgramsRead) {
    ASSERT_TRUE(s_loaded) << DEFAULT_SKIN_ARCHIVE;
    // This list is checked on its own, so an entry both programs need still fails here if it is
    // dropped from the manifest and the archive together.
    for (const char* utf8_name : kEntriesTheProgramsRead) {
        const orvo::Bytes bytes = s_archive->RecordData({.name = orvo::cp::Utf8ToAnsi(utf8_name)});
        ASSERT_FALSE(bytes.empty()) << utf8_name;
        const std::string name = utf8_name;
        // Every listed name has a backslash; without one, npos + 1 wraps to 0 and the whole name
        // is used.
        const std::string last = name.substr(name.rfind('\\') + 1);
        // "00143[87x87x8BPP].png" gives ".png", names with no dot give "", and the comparisons
        // below are case-sensitive, so ".TXT" is matched as written.
        const std::string extension = last.find('.') == std::string::npos ? "" : last.substr(last.rfind('.'));
        if (extension == ".jpg") {
            EXPECT_TRUE(orvo::skinpack::DecodeJpeg(bytes)) << utf8_name;
        } else if (extension == ".ico") {
            const auto icons = orvo::skinpack::DecodeIco(bytes);
            ASSERT_TRUE(icons) << utf8_name;
            // Only the presence of one 16-pixel image is required; other sizes may be present too.
            EXPECT_TRUE(std::any_of(icons->begin(), icons->end(), [](const auto& icon) { return icon.width == 16; }))
                << "the small window icon is the 16 px entry";
        } else if (extension == ".TXT") {
            // Only a length above 20 bytes is checked for the text file, not its contents.
            EXPECT_GT(bytes.size(), 20u) << utf8_name;
        } else {
            // ".png", and the standard images whose names carry no extension.
            EXPECT_TRUE(orvo::skinpack::DecodePng(bytes)) << utf8_name;
        }
    }
}

// The pictures as the programs will decode them: the layer's own codecs, and every icon directory
// entry as CreateIconFromResource reads it.
TEST_F(DefaultSkin, EveryPictureDecodesWithThePlatformCodecs) {
    ASSERT_TRUE(s_loaded) << DEFAULT_SKIN_ARCHIVE;
    std::string error;
    const auto manifest = orvo::skinpack::ReadManifest(kManifest, error);
    ASSERT_TRUE(manifest) << error;
    for (const auto& entry : manifest->entries) {
        // Only picture formats go through the platform codecs.
        if (entry.format == Format::File || entry.format == Format::Text936) continue;
        const orvo::Bytes bytes = s_archive->RecordData({.name = orvo::cp::Utf8ToAnsi(entry.name)});
        orvo::codec::Image image;
        ASSERT_TRUE(orvo::codec::DecodeImage(bytes.data(), bytes.size(), &image)) << entry.name;
        // For an icon, the whole-file decode is expected at the last size the manifest lists.
        EXPECT_EQ(image.width, entry.sizes.back().width) << entry.name;
        if (entry.format != Format::Ico) continue;
        // The icon header is 6 bytes with the image count, little-endian, at bytes 4 and 5: bytes
        // 03 00 give 3.
        const size_t count = bytes[4] | (bytes[5] << 8);
        for (size_t i = 0; i < count; ++i) {
            // Directory entries are 16 bytes each from byte 6, so entry 1 starts at byte 22.
            const std::uint8_t* e = &bytes[6 + 16 * i];
            // Bytes 8 to 11 of an entry give the image's byte size, and bytes 12 to 15 give its
            // offset from the start of the file.
            const size_t size = e[8] | (e[9] << 8) | (e[10] << 16) | (size_t{e[11]} << 24);
            const size_t offset = e[12] | (e[13] << 8) | (e[14] << 16) | (size_t{e[15]} << 24);
            // The image must lie inside the file before it is decoded; the assertion stops the
            // test before any out-of-range read.
            ASSERT_LE(offset + size, bytes.size()) << entry.name;
            orvo::codec::Image icon;
            // Each image is decoded on its own, the way a single directory entry is read, not
            // through the whole-file path above.
            EXPECT_TRUE(orvo::codec::DecodeIconImage(&bytes[offset], size, &icon)) << entry.name << " entry " << i;
            EXPECT_EQ(icon.width, entry.sizes[i].width) << entry.name;
        }
    }
}

}  // namespace
