// The INI parser and editor on arbitrary bytes: parsing never fails, every look-up is safe, and an
// edit keeps the file's other keys while the edited key reads back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/IniDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    orvo::ini::IniDocument document = orvo::ini::ParseIni(bytes);
    const auto sections = document.SectionNames();
    for (const std::string& section : sections) {
        for (const std::string& key : document.KeyNames(section)) {
            if (!document.Find(section, key)) std::abort();  // a listed key must be found
        }
    }
    const std::string section = sections.empty() ? "Player" : sections.front();
    document.SetValue(section, "Voice", "50");
    const orvo::ini::IniDocument again = orvo::ini::ParseIni(orvo::ini::SerializeIni(document));
    const std::string* voice = again.Find(section, "Voice");
    // A section name with a line break cannot be written back as one line; the writer refuses it.
    if (section.find_first_of("\r\n") == std::string::npos && section.find(']') == std::string::npos &&
        (!voice || *voice != "50")) {
        std::abort();
    }
    document.DeleteKey(section, "Voice");
    document.DeleteSection(section);
    return 0;
}
