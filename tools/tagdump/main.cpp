// tagdump FILE...: prints what the tag reader returns for each file, one "field<TAB>value" line per
// field, texts in UTF-8 with backslash, tab, carriage return and line feed written as \\, \t, \r
// and \n. With several files each file's lines follow a "file<TAB>path" line.
// Exit status: 0 when the reader knew every file's extension, 1 when it did not know one, 2 for a
// usage error.

#include <cstdio>
#include <string>
#include <string_view>

#include "library/tags/ReadTags.h"
#include "platform/kernel/CodePage.h"

namespace {

constexpr size_t kPictureBytesShown = 16;

std::string Escape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

void PrintField(const char* name, const std::string& ansi_text) {
    std::printf("%s\t%s\n", name, Escape(orvo::cp::AnsiToUtf8(ansi_text)).c_str());
}

void PrintPicture(const orvo::tags::TagBytes& picture) {
    std::printf("picture\t%zu bytes", picture.size());
    for (size_t i = 0; i < picture.size() && i < kPictureBytesShown; ++i) {
        std::printf("%s%02x", i == 0 ? ": " : " ", picture[i]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tagdump FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (argc > 2) std::printf("file\t%s\n", Escape(argv[i]).c_str());
        orvo::tags::TagInfo info;
        orvo::tags::TagBytes picture;
        // Names on the command line are UTF-8; the reader takes code-page paths.
        if (!orvo::tags::ReadTags(orvo::cp::Utf8ToAnsi(argv[i]), info, picture, true)) status = 1;
        PrintField("artist", info.artist);
        PrintField("title", info.title);
        PrintField("album", info.album);
        PrintField("comment", info.comment);
        PrintField("track", info.track);
        PrintField("genre", info.genre);
        PrintField("lyrics", info.lyrics);
        PrintField("year", info.year);
        PrintPicture(picture);
    }
    return status;
}
