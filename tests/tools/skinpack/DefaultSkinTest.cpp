// The default skin as built: every manifest entry is in the archive under its CP936 name, and its bytes
// decode at the size the manifest gives.
#include <gtest/gtest.h>

#include <string>

#include "ImageCodec.h"
#include "Manifest.h"
#include "framework/SkinArchive.h"
#include "platform/kernel/CodePage.h"

namespace {

using orvo::skinpack::Format;

const std::filesystem::path kManifest = std::filesystem::path(ORVO_SOURCE_DIR) / "skin" / "default" / "manifest.txt";

class DefaultSkin : public ::testing::Test {
  protected:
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
    EXPECT_EQ(s_archive->Count(), static_cast<int>(manifest->entries.size()));
    for (const auto& entry : manifest->entries) {
        const orvo::Bytes bytes = s_archive->RecordData({.name = orvo::cp::Utf8ToAnsi(entry.name)});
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
                ASSERT_EQ(images->size(), entry.sizes.size()) << entry.name;
                for (size_t i = 0; i < images->size(); ++i) {
                    EXPECT_EQ((*images)[i].width, entry.sizes[i].width) << entry.name;
                }
                break;
            }
            case Format::File:
                break;
        }
    }
}

}  // namespace
