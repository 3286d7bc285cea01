/*
 * Builds the settings window once into the global controls and keeps three option groups in step
 * with the shared settings file. OpenSettingsWindow builds the controls, marks the stored choices
 * without writing, then attaches the event procedures. A click on an option marks it, writes its
 * key and notifies the main program, and a click on a tab goes through ShowSettingsPage. Every
 * page sits in the same rectangle, so showing one page means hiding the six others.
 */
#include "companion/SettingsWindow.h"

#include <array>
#include <string>

#include "common/CompanionLink.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "companion/CompanionWindowOptions.h"
#include "framework/Colour.h"
#include "framework/WideText.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/win/User.h"

SkinWindow SettingsWindow;
BarShape SettingsSeparators[2];
Button SettingsTabs[6];
// There are seven pages but only six tabs: page 7 has no tab and is reached only through
// ShowSettingsPage(7).
ShapeControl SettingsPages[7];
TextLabel SettingsLabels[4];
RadioButton TopDisplayOptions[3];
RadioButton PlayModeOptions[8];
RadioButton SpectrumOptions[12];
Button SettingsCancelButton;
Button SettingsOkButton;

namespace {

using orvo::cp::Utf8ToAnsi;
namespace keys = orvo::settings;

constexpr std::int32_t kOptionFlags = 544;     // left, vertically centred
constexpr std::int32_t kStruckOutFlags = 548;  // the same, struck through
constexpr std::int32_t kLabelFlags = 33;       // bold, left
constexpr ARGB kWhite = MakeArgb(255, 255, 255, 255);

// One option's caption, written in UTF-8 in the source and turned into ANSI when the control is
// made, together with its top-left corner inside its page.
struct OptionPlace {
    const char* caption;
    std::int32_t left;
    std::int32_t top;
};

// The rows are 30 pixels apart, under the page's label at top 10.
constexpr std::array<OptionPlace, 3> kTopDisplay = {{{"圆形样式", 10, 40}, {"电频样式", 10, 70}, {"关闭", 10, 100}}};

constexpr std::array<OptionPlace, 8> kPlayModes = {{
    {"1.单曲播放一次", 10, 40},
    {"2.单曲循环播放", 10, 70},
    {"A-1.分组顺序播放", 10, 110},
    {"A-2.分组随机播放", 10, 140},
    {"A-3.分组循环播放", 10, 170},
    {"B-1.全部顺序播放", 10, 210},
    {"B-2.全部随机播放", 10, 240},
    {"B-3.全部循环播放", 10, 270},
}};

// Numbered down the columns: option n writes n, and its caption carries n, so the mark, the caption
// and what the main window starts for the value agree (1 bars, 2 the wave, 3 the bars in depth).
constexpr std::array<OptionPlace, 12> kSpectrum = {{
    {"1.普通条形", 10, 40},
    {"2.普通波浪", 10, 70},
    {"3.高级条形", 150, 40},
    {"4.高级波浪", 150, 70},
    {"5.魔幻", 10, 130},
    {"6.太极", 10, 160},
    {"7.地球", 150, 130},
    {"8.旋涡", 150, 160},
    {"9.蹦迪", 10, 190},
    {"10.跑马灯", 10, 220},
    {"11.海啸", 150, 190},
    {"12.雾霾", 150, 220},
}};

constexpr std::array<const char*, 6> kTabCaptions = {"系统设置", "主界面",   "播放列表",
                                                     "播放界面", "内部歌词", "桌面歌词"};

// Every option gets a 150 by 50 box at its place, with its caption in ANSI.
void CreateOption(RadioButton& option, ObjectHandle page, const OptionPlace& place, std::int32_t flags) {
    option.Create(page, RectRecord{place.left, place.top, 150, 50}, Utf8ToAnsi(place.caption), MakeTextStyle(flags));
}

void CreateLabel(TextLabel& label, ObjectHandle page, std::int32_t top, const char* caption) {
    label.Create(page, RectRecord{5, top, 280, 30}, NewWideText(Utf8ToAnsi(caption)), LabelBackground::None,
                 MakeTextStyle(kLabelFlags, std::nullopt, 20, kWhite), 0);
}

// The bottom buttons belong to the window itself, not to a page, at top 412 under the lower
// separator at 399, so they stay on every page.
void CreateBottomButton(Button& button, std::int32_t left, const char* caption, ARGB fill) {
    ButtonOptions options;
    options.caption = NewWideText(Utf8ToAnsi(caption));
    options.style = ButtonStyle::Boxed;
    options.fill_colour = fill;
    button.Create(SettingsWindow.Handle(), RectRecord{left, 412, 100, 30}, options);
}

bool BuildWindow() {
    TextStyle title_style = MakeTextStyle();
    if (!SettingsWindow.Create(CompanionWindowOptions("设置 Orvo player", title_style))) {
        OrvoLog("companion", "the settings window could not be made");
        return false;
    }
    const ObjectHandle host = SettingsWindow.Handle();
    const ARGB separator_colour = MakeArgb(50, 255, 255, 255);
    // The two lines frame the tab and page area: one under the title at 27 and one above the
    // buttons at 399.
    SettingsSeparators[0].Create(host, RectRecord{0, 27, 560, 5}, separator_colour, BarKind::Line, 3.0f);
    SettingsSeparators[1].Create(host, RectRecord{0, 399, 560, 5}, separator_colour, BarKind::Line, 3.0f);
    for (std::int32_t k = 0; k < 6; ++k) {
        ButtonOptions options;
        options.caption = NewWideText(Utf8ToAnsi(kTabCaptions[static_cast<size_t>(k)]));
        options.text_style = MakeTextStyle(kOptionFlags);
        options.style = ButtonStyle::ListRow;
        // Tabs are 30 pixels high and 31 apart: tab k (0-5) starts at 33 + 31k, so the sixth tab
        // runs from 188 to 218.
        SettingsTabs[k].Create(host, RectRecord{0, 33 + 31 * k, 120, 30}, options);
    }
    for (std::int32_t k = 0; k < 7; ++k) {
        // All seven pages take the rectangle to the right of the tabs, from 120 to 560 across and
        // from 33 to 403 down.
        SettingsPages[k].Create(host, RectRecord{120, 33, 440, 370}, ShapeKind::Rectangle, 0, 0.0f, 0,
                                MakeArgb(10, 255, 255, 255), k == 0);
    }
    const ObjectHandle page1 = SettingsPages[0].GetHandle();
    CreateLabel(SettingsLabels[0], page1, 10, "顶部播放频谱显示样式");
    for (size_t k = 0; k < kTopDisplay.size(); ++k)
        CreateOption(TopDisplayOptions[k], page1, kTopDisplay[k], kOptionFlags);
    CreateLabel(SettingsLabels[1], page1, 150, "设置输出声卡");
    const ObjectHandle page3 = SettingsPages[2].GetHandle();
    CreateLabel(SettingsLabels[2], page3, 10, "播放模式");
    for (size_t k = 0; k < kPlayModes.size(); ++k) CreateOption(PlayModeOptions[k], page3, kPlayModes[k], kOptionFlags);
    const ObjectHandle page4 = SettingsPages[3].GetHandle();
    CreateLabel(SettingsLabels[3], page4, 10, "频谱样式");
    for (size_t k = 0; k < kSpectrum.size(); ++k) {
        // Spectrum options 9-12 are drawn struck through, but they are made and answered like the
        // others.
        CreateOption(SpectrumOptions[k], page4, kSpectrum[k], k < 8 ? kOptionFlags : kStruckOutFlags);
    }
    CreateBottomButton(SettingsCancelButton, 320, "取消", MakeArgb(255, 69, 72, 78));
    CreateBottomButton(SettingsOkButton, 440, "确定", MakeArgb(255, 18, 134, 179));
    return true;
}

void NotifyMain(MainNotification code) {
    PostMainNotification(code);
}

}  // namespace

void OpenSettingsWindow() {
    // A live handle means the window is open, so a second call neither rebuilds the window nor
    // brings it forward.
    if (SettingsWindow.Hwnd() != nullptr) return;
    if (!BuildWindow()) return;
    const std::int32_t top = SettingToInt(ReadSetting(keys::kSetting, keys::kStartWithWindows));
    // A stored value outside 1-3 leaves every top-display option unmarked.
    if (top >= 1 && top <= 3) TopDisplayOptions[top - 1].SetChecked(1);
    ShowSettingsPage(1);
    // Without write, these calls only mark the stored choices and write nothing back.
    SelectPlayMode(SettingToInt(ReadSetting(keys::kPlayer, keys::kPlayMode)));
    SelectSpectrumStyle(SettingToInt(ReadSetting(keys::kSetting, keys::kSpeSet)));
    // The event procedures are attached only after the stored choices are marked.
    for (RadioButton& option : TopDisplayOptions) option.SetEventCallback(OnSettingsWindowEvent);
    for (RadioButton& option : PlayModeOptions) option.SetEventCallback(OnSettingsWindowEvent);
    for (RadioButton& option : SpectrumOptions) option.SetEventCallback(OnSettingsWindowEvent);
    SettingsCancelButton.SetEventCallback(OnSettingsWindowEvent);
    SettingsOkButton.SetEventCallback(OnSettingsWindowEvent);
    for (Button& tab : SettingsTabs) tab.SetEventCallback(OnSettingsTabEvent);
    SettingsWindow.Topmost(true);
    SettingsWindow.Visible(true);
}

void ShowSettingsPage(std::int32_t n) {
    for (std::int32_t k = 0; k < 7; ++k) {
        // Every tab is unmarked and every page hidden first, so a number outside 1-7 leaves all
        // pages hidden, and 7 shows its page with no tab marked.
        if (k < 6) SettingsTabs[k].Value(0);
        SettingsPages[k].Visible(false);
    }
    if (n < 1 || n > 7) return;
    SettingsPages[n - 1].Visible(true);
    if (n <= 6) SettingsTabs[n - 1].Value(1);
}

void SelectPlayMode(std::int32_t n, bool write) {
    for (RadioButton& option : PlayModeOptions) option.SetChecked(0);
    // With write, n is stored as given even when it checks no option.
    if (n >= 1 && n <= 8) PlayModeOptions[n - 1].SetChecked(1);
    if (!write) return;
    // The main program re-reads the key on the notice: it goes once the value is in the file (from
    // the settings writer's thread when the file was held; the notice may be posted from any thread).
    WriteSettingThen(keys::kPlayer, keys::kPlayMode, std::to_string(n),
                     [] { NotifyMain(MainNotification::PlayModeWritten); });
}

void SelectSpectrumStyle(std::int32_t n, bool write) {
    for (RadioButton& option : SpectrumOptions) option.SetChecked(0);
    if (n >= 1 && n <= 12) SpectrumOptions[n - 1].SetChecked(1);
    if (!write) return;
    // As in SelectPlayMode, the notice goes only once "speSet" is in the file.
    WriteSettingThen(keys::kSetting, keys::kSpeSet, std::to_string(n),
                     [] { NotifyMain(MainNotification::VisualisationWritten); });
}

std::int32_t OnSettingsWindowEvent(HWND, ObjectHandle source, std::int32_t event, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t) {
    // Only clicks count; every other event returns 0 with nothing changed.
    if (AsViewEvent(event) != ViewEvent::Click) return 0;
    if (source == SettingsCancelButton.GetHandle() || source == SettingsOkButton.GetHandle()) {
        // SendMessageW closes the window before it returns, and neither button writes anything,
        // since each choice was already stored on its own click.
        SendMessageW(SettingsWindow.Hwnd(), WM_CLOSE, 0, 0);
        return 0;
    }
    for (std::int32_t k = 1; k <= 3; ++k) {
        if (source != TopDisplayOptions[k - 1].GetHandle()) continue;
        // The clicked option toggled its own mark on the press; the others are cleared here.
        for (std::int32_t other = 1; other <= 3; ++other) {
            if (other != k) TopDisplayOptions[other - 1].SetChecked(0);
        }
        // Top-display options 1-3 post notices 200202-200204 and store k under the
        // kStartWithWindows key with a plain write.
        NotifyMain(static_cast<MainNotification>(200201 + k));
        WriteSetting(keys::kSetting, keys::kStartWithWindows, std::to_string(k));
        return 0;
    }
    // Play-mode options 6-8 have no action: the main program knows play modes 1-5 only.
    for (std::int32_t k = 1; k <= 5; ++k) {
        if (source == PlayModeOptions[k - 1].GetHandle()) {
            SelectPlayMode(k, true);
            return 0;
        }
    }
    for (std::int32_t k = 1; k <= 12; ++k) {
        if (source == SpectrumOptions[k - 1].GetHandle()) {
            SelectSpectrumStyle(k, true);
            return 0;
        }
    }
    return 0;
}

std::int32_t OnSettingsTabEvent(HWND, ObjectHandle source, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t) {
    if (AsViewEvent(event) != ViewEvent::Click) return 0;
    // The loop runs through all six tabs without stopping; only the tab whose handle matches shows
    // its page.
    for (std::int32_t k = 1; k <= 6; ++k) {
        if (source == SettingsTabs[k - 1].GetHandle()) ShowSettingsPage(k);
    }
    return 0;
}
