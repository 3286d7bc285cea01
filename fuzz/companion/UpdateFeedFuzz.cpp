// libFuzzer target over the update feed's reading: the page's conversion and marked fields, the
// version order (antisymmetric, a version equal to itself) and the address check.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "companion/UpdateFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const UpdateFeedFields fields = ReadUpdateFeedPage(bytes);
    const std::string_view other = bytes.substr(0, size / 2);
    const int forward = CompareVersions(fields.version, other);
    const int backward = CompareVersions(other, fields.version);
    if ((forward > 0) != (backward < 0) || (forward == 0) != (backward == 0)) __builtin_trap();
    if (CompareVersions(bytes, bytes) != 0) __builtin_trap();
    if (IsOpenableAddress(fields.address) && fields.address.find_first_of(" \r\n\t") != std::string_view::npos) {
        __builtin_trap();
    }
    (void)UpdateOutcomeText(DecideUpdate(fields, other), fields);
    return 0;
}
