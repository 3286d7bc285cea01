#include "platform/gdi/FontAlias.h"

#include <fontconfig/fontconfig.h>

#include <initializer_list>
#include <mutex>
#include <unordered_set>

#include "platform/kernel/CodePage.h"

namespace orvo::gdi {
namespace {

// One group: any of names resolves to the first of stand_ins that is installed.
struct Alias {
    std::initializer_list<const char*> names;      // Windows family names, any case
    std::initializer_list<const char*> stand_ins;  // installed families, in order of preference
};

// The Windows families the programs and the toolkit ask for, and what draws them here.
const Alias kAliases[] = {
    {{"微软雅黑", "Microsoft YaHei", "Microsoft YaHei UI"},
     {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC", "Droid Sans Fallback"}},
    {{"宋体", "SimSun", "新宋体", "NSimSun", "宋体-方正超大字符集", "SimSun-ExtB"},
     {"Noto Serif CJK SC", "Noto Serif SC", "AR PL UMing CN", "WenQuanYi Micro Hei", "Noto Sans CJK SC"}},
    {{"黑体", "SimHei", "等线", "DengXian"}, {"Noto Sans CJK SC", "WenQuanYi Micro Hei"}},
    {{"楷体", "KaiTi", "楷体_GB2312", "仿宋", "FangSong", "仿宋_GB2312"},
     {"AR PL UKai CN", "Noto Serif CJK SC", "WenQuanYi Micro Hei"}},
    {{"微軟正黑體", "Microsoft JhengHei", "新細明體", "PMingLiU", "細明體", "MingLiU"},
     {"Noto Sans CJK TC", "WenQuanYi Micro Hei"}},
    {{"MS Gothic", "MS UI Gothic", "Meiryo", "Yu Gothic", "MS Mincho"}, {"Noto Sans CJK JP", "WenQuanYi Micro Hei"}},
    {{"Malgun Gothic", "Gulim", "Batang"}, {"Noto Sans CJK KR", "WenQuanYi Micro Hei"}},
    {{"Arial", "Tahoma", "Verdana", "Segoe UI", "Microsoft Sans Serif", "MS Sans Serif", "MS Shell Dlg",
      "MS Shell Dlg 2", "Helvetica", "Calibri", "Trebuchet MS", "System", "Arial Unicode MS"},
     {"Liberation Sans", "DejaVu Sans", "Noto Sans", "WenQuanYi Micro Hei"}},
    {{"Times New Roman", "Georgia", "Cambria", "Times"}, {"Liberation Serif", "DejaVu Serif", "Noto Serif"}},
    {{"Courier New", "Consolas", "Lucida Console", "Courier", "Fixedsys", "Terminal"},
     {"Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono", "WenQuanYi Micro Hei Mono"}},
};

const std::unordered_set<std::string>& Installed() {
    // The set is allocated once and never freed, so the returned reference stays valid for the
    // whole process, including during static destruction.
    static std::unordered_set<std::string>* families = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        families = new std::unordered_set<std::string>();
        // An empty pattern matches every font, and the object set limits each result to its family
        // names.
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8* name = nullptr;
            // A font may carry several family names, each at its own index k. All of them are
            // added, lower-cased in ASCII, so any one of them matches.
            for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k) {
                families->insert(orvo::cp::LowerAscii(reinterpret_cast<const char*>(name)));
            }
        }
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    });
    return *families;
}

}  // namespace

bool FontFamilyIsInstalled(std::string_view utf8_name) {
    // An empty name returns false without reading fontconfig. Only ASCII is lower-cased, so
    // non-ASCII names must match exactly.
    return !utf8_name.empty() && Installed().count(orvo::cp::LowerAscii(utf8_name)) != 0;
}

std::string ResolveFontFamilyUtf8(std::string_view name) {
    if (name.empty()) return {};
    // The name itself wins over any alias, so an installed "Tahoma" is used as it is.
    if (FontFamilyIsInstalled(name)) return std::string(name);
    const std::string folded = orvo::cp::LowerAscii(name);
    for (const Alias& alias : kAliases) {
        bool match = false;
        // Example: "tahoma" matches the group holding "Tahoma" and yields "Liberation Sans" if
        // installed, else "DejaVu Sans", and so on.
        for (const char* n : alias.names) match = match || orvo::cp::LowerAscii(n) == folded;
        if (!match) continue;
        for (const char* stand_in : alias.stand_ins) {
            if (FontFamilyIsInstalled(stand_in)) return stand_in;
        }
        return {};
    }
    return {};
}

std::string ResolveFontFamily(std::u16string_view windows_name) {
    return ResolveFontFamilyUtf8(cp::WideToUtf8(windows_name));
}

}  // namespace orvo::gdi
