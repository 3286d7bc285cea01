// libFuzzer target over the tag reader for one extension (ORVO_FUZZ_EXTENSION): ReadTags' dispatch
// with a picture asked for, and the format reader's forms that return every item or record.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "library/tags/ApeTag.h"
#include "library/tags/FlacTags.h"
#include "library/tags/Id3Tags.h"
#include "library/tags/Mp4Tags.h"
#include "library/tags/OggTags.h"
#include "library/tags/ReadTags.h"
#include "library/tags/WmaTags.h"

using namespace orvo::tags;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view extension = ORVO_FUZZ_EXTENSION;
    MemorySource source(bytes);
    TagInfo info;
    TagBytes picture;
    ReadTagsFromSource(source, extension, info, &picture);

    std::vector<TagItem> items;
    if (extension == "MP3") {
        ReadId3v2(source, info, &picture);
        ReadMp3Tags(source, "ID3V1->ID3V2->APE", &picture);
    } else if (extension == "APE") {
        ReadApeTag(source, &info, &items);
    } else if (extension == "OGG") {
        ReadOggTags(source, &info, &items);
    } else if (extension == "FLAC") {
        ReadFlacTags(source, &info, &items, &picture);
    } else if (extension == "WMA") {
        WmaTagRecord record;
        ReadWmaTags(source, &info, &record, &picture);
    } else if (extension == "M4A") {
        Mp4TagRecord record;
        ReadMp4Tags(source, &info, &record, &items, &picture);
    }
    return 0;
}
