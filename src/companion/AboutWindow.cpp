/*
 * Builds the about window and runs its update check. OpenAboutWindow raises the opening counter,
 * builds the skin window and its controls into the shared globals, and hands every button to
 * OnAboutWindowEvent. A click on the first button switches the window to its update view and calls
 * CheckForUpdate. That call gives the feed address and a delivery function to a new thread, which
 * fetches with PlainHttpGet, parses with ReadUpdateFeedPage and posts the fields back through
 * UiTaskQueue. On the UI thread the posted task counts the arrival, then calls ShowUpdateOutcome
 * only while the window exists and the opening is unchanged.
 */
#include "companion/AboutWindow.h"

#include <functional>
#include <memory>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "companion/HttpClients.h"
#include "framework/Colour.h"
#include "framework/SkinResources.h"
#include "framework/UiTaskQueue.h"
#include "framework/WideText.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Threads.h"
#include "platform/shell/ShellApi.h"
#include "platform/win/MessageBox.h"

SkinWindow AboutWindow;
BarShape AboutBars[2];
PictureBox AboutLogo;
TextLabel AboutLabels[4];
MultiLineTextEdit AboutNotesBox;
Button AboutButtons[6];
std::string UpdateDownloadAddress;

namespace {

using orvo::cp::Utf8ToAnsi;
namespace keys = orvo::settings;

constexpr ARGB kWhite = MakeArgb(255, 255, 255, 255);

// The opening of the window an outcome belongs to; a new opening makes older outcomes stale.
std::uint64_t g_opening = 0;
bool g_checked = false;  // one check per opening
// Counts every posted outcome that has run on the UI thread, stale ones included;
// UpdateOutcomesArrived returns it.
std::uint64_t g_arrived = 0;

TextStyle LabelStyle(std::int32_t flags, std::int32_t size) {
    return MakeTextStyle(flags, std::nullopt, size, kWhite);
}

void CreateLabel(TextLabel& label, const RectRecord& rect, const std::string& ansi, LabelBackground background,
                 TextStyle style) {
    label.Create(AboutWindow.Handle(), rect, NewWideText(ansi), background, style, 0);
}

void CreateButton(Button& button, const RectRecord& rect, const char* caption, std::optional<ARGB> fill,
                  bool visible = true) {
    ButtonOptions options;
    options.caption = NewWideText(Utf8ToAnsi(caption));
    options.style = ButtonStyle::Boxed;
    options.fill_colour = fill;
    options.visible = visible;
    button.Create(AboutWindow.Handle(), rect, options);
}

// The release notes of the skin: the entry's bytes up to the first zero byte, code-page text.
std::string SkinNotes() {
    const orvo::Bytes bytes = GetSkinFile("\\icons\\out.TXT");
    std::string text(bytes.begin(), bytes.end());
    if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return text;
}

void ShowBox(const char* text_utf8) {
    // The box is owned by the about window and waits for OK; both the text and the title go from
    // UTF-8 to ANSI.
    MessageBoxA(AboutWindow.Hwnd(), Utf8ToAnsi(text_utf8).c_str(), Utf8ToAnsi("提示").c_str(), MB_OK);
}

// Returns false only when the window itself cannot be made; the controls' results are not checked.
// The window comes first because every control is created on its handle.
bool BuildWindow() {
    TextStyle title_style = MakeTextStyle();
    SkinWindowOptions options;
    options.title_style = &title_style;
    options.title_text = NewWideText(Utf8ToAnsi("关于 player"));
    options.rect = RectRecord{0, 0, 500, 460};
    options.style = kWindowCentred | kWindowCloseButton | kWindowNoEffect;
    options.background_colour = ArgbColor(0x38322F);  // RGB(47, 50, 56)
    options.native_title_only = false;
    options.veil_off = true;
    options.drag_margin_right = 100;
    if (!AboutWindow.Create(options)) {
        OrvoLog("companion", "the about window could not be made");
        return false;
    }
    const ObjectHandle host = AboutWindow.Handle();
    AboutBars[0].Create(host, RectRecord{0, 40, 500, 160}, MakeArgb(255, 57, 60, 66), BarKind::Filled);
    AboutBars[1].Create(host, RectRecord{0, 400, 500, 5}, MakeArgb(50, 255, 255, 255), BarKind::Line, 3.0f);
    const orvo::Bytes logo = GetSkinFile("\\icons\\logo.png");
    AboutLogo.Create(host, RectRecord{120, 66, 100, 100}, reinterpret_cast<GpImage*>(BytesToBitmap(logo, 100, 100)),
                     std::nullopt, 0, 0);
    // The name and the status each on one line beside the logo; the status starts 10 pixels further
    // left, so that its longest outcome ("嗷~坏了，…加QQ群") fits, and a version too long for it is
    // cut with an ellipsis.
    CreateLabel(AboutLabels[0], RectRecord{250, 70, 250, 30}, "Orvo player", LabelBackground::None, LabelStyle(33, 20));
    CreateLabel(AboutLabels[1], RectRecord{240, 100, 260, 20},
                "Version: V" + ReadSetting(keys::kPlayer, keys::kVersion), LabelBackground::None, LabelStyle(32, 15));
    CreateLabel(AboutLabels[2], RectRecord{250, 140, 250, 30}, Utf8ToAnsi("Orvo player 音乐播放器"),
                LabelBackground::None, LabelStyle(32, 15));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CreateLabel(AboutLabels[3], RectRecord{0, 180, 500, 20},
                "Copyright (C) 2012-" + std::to_string(now.wYear) + Utf8ToAnsi(" Orvo player 保留所有权利。"),
                LabelBackground::Box, LabelStyle(kTextAlignCentre, 12));
    MultiLineColours colours;
    colours.background = 0;
    AboutNotesBox.Create(host, RectRecord{11, 210, 480, 190}, NewWideText(SkinNotes()),
                         MakeTextStyle(kTextAlignNear | kTextLineCentre), colours, false);
    CreateButton(AboutButtons[0], RectRecord{20, 420, 90, 30}, "检查更新", std::nullopt);
    CreateButton(AboutButtons[1], RectRecord{120, 420, 80, 30}, "官方QQ群", MakeArgb(100, 255, 255, 0));
    CreateButton(AboutButtons[2], RectRecord{210, 420, 80, 30}, "官方网站", MakeArgb(100, 0, 0, 128));
    CreateButton(AboutButtons[3], RectRecord{400, 420, 80, 30}, "帮助(?)", MakeArgb(100, 144, 0, 255));
    CreateButton(AboutButtons[4], RectRecord{305, 420, 80, 30}, "更新记录", MakeArgb(100, 255, 128, 0));
    // Hidden, and placed on the program line's spot at 250,140. The first button's click hides
    // that label, and ShowUpdateOutcome shows this button there for a newer version.
    CreateButton(AboutButtons[5], RectRecord{250, 140, 80, 30}, "下载更新", MakeArgb(100, 255, 255, 0), false);
    return true;
}

}  // namespace

std::uint64_t UpdateOutcomesArrived() {
    return g_arrived;
}

void OpenAboutWindow() {
    // While the window exists, a second call does nothing and the opening count stays the same, so
    // a check already in flight still reaches this window.
    if (AboutWindow.Hwnd() != nullptr) return;
    // A new opening makes the outcomes of any earlier one stale and allows one new check.
    ++g_opening;
    g_checked = false;
    if (!BuildWindow()) return;
    // All six buttons share one event procedure, which tells them apart by handle.
    for (Button& button : AboutButtons) button.SetEventCallback(OnAboutWindowEvent);
    AboutWindow.Topmost(true);
    AboutWindow.Visible(true);
}

void OpenCheckedAddress(const std::string& address) {
    if (!IsOpenableAddress(address)) {
        OrvoLog("companion", "an address that is not a whole http or https address was not opened");
        ShowBox("地址无效，无法打开。");
        return;
    }
    // A failed open (no browser) is not reported.
    (void)ShellExecuteA(AboutWindow.Hwnd(), "open", address.c_str(), nullptr, nullptr, 1);
}

void ShowUpdateOutcome(const UpdateFeedFields& fields) {
    // Stored before the outcome is decided, so every check leaves its address here whatever its
    // outcome, possibly "".
    UpdateDownloadAddress = fields.address;
    const UpdateOutcome outcome = DecideUpdate(fields, ReadSetting(keys::kPlayer, keys::kVersion));
    AboutLabels[1].SetTextAnsi(UpdateOutcomeText(outcome, fields));
    // Only a newer version shows the notes and the download button; for any other outcome they
    // stay hidden, as the click left them.
    if (outcome != UpdateOutcome::NewVersion) return;
    AboutNotesBox.SetTextAnsi(fields.notes);
    AboutNotesBox.Visible(true);
    AboutButtons[5].Visible(true);
}

void CheckForUpdate() {
    if (g_checked) return;
    g_checked = true;
    // The opening is copied into the delivery, so the posted task can tell whether the window was
    // closed or reopened meanwhile.
    const std::uint64_t opening = g_opening;
    auto deliver = [opening](UpdateFeedFields fields) {
        UiTaskQueue::Post([opening, fields = std::move(fields)] {
            // Counted before the stale test, so UpdateOutcomesArrived includes the outcomes that
            // are dropped.
            ++g_arrived;
            if (AboutWindow.Hwnd() == nullptr || opening != g_opening) return;  // closed or reopened: stale
            ShowUpdateOutcome(fields);
        });
    };
    struct Work {
        std::string address;
        std::function<void(UpdateFeedFields)> deliver;
    };
    // The address is read here on the UI thread; the work item goes to the new thread, which owns
    // and frees it.
    auto* work = new Work{UpdateFeedAddress(), deliver};
    HANDLE thread = StartThread(
        [](LPVOID param) -> DWORD {
            std::unique_ptr<Work> owned(static_cast<Work*>(param));
            // An empty feed address makes no request and is treated like a page that gave no
            // answer.
            const std::string page = owned->address.empty() ? std::string() : PlainHttpGet(owned->address);
            if (page.empty()) OrvoLog("companion", "the update feed gave no answer");
            // deliver is called once on every path, even for an empty page, so each started thread
            // posts exactly one outcome.
            owned->deliver(ReadUpdateFeedPage(page));
            return 0;
        },
        work);
    // With no thread, the work item is taken back and freed here. The outcome of empty fields is
    // shown at once, without the queue, so g_arrived does not count it.
    if (thread == nullptr) {
        OrvoLog("companion", "no thread for the update check");
        std::unique_ptr<Work> owned(work);
        ShowUpdateOutcome(UpdateFeedFields{});
        return;
    }
    (void)CloseHandle(thread);
}

std::int32_t OnAboutWindowEvent(HWND, ObjectHandle source, std::int32_t event, std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t) {
    if (AsViewEvent(event) != ViewEvent::Click) return 0;
    if (source == AboutButtons[0].GetHandle()) {
        // Turns the window into its update view: the title changes, the first five buttons and the
        // program line hide, label 2 says the check is running, and the notes box stays hidden
        // until a newer version shows it.
        AboutWindow.SetTitle(NewWideText(Utf8ToAnsi("升级 player")));
        AboutWindow.Refresh();
        for (int k = 0; k < 5; ++k) AboutButtons[k].Visible(false);
        AboutLabels[2].Visible(false);
        AboutLabels[1].SetTextAnsi(Utf8ToAnsi("正在从远程检查更新...."));
        AboutLabels[1].Refresh();
        AboutNotesBox.Visible(false);
        CheckForUpdate();
    } else if (source == AboutButtons[1].GetHandle()) {
        OpenCheckedAddress(ReadSetting(keys::kServices, keys::kGroupInvitation));
    } else if (source == AboutButtons[2].GetHandle()) {
        ShowBox("官方网站暂未开放，请加入官方QQ群了解详情。");
    } else if (source == AboutButtons[4].GetHandle()) {
        // nothing
    } else if (source == AboutButtons[5].GetHandle()) {
        OpenCheckedAddress(UpdateDownloadAddress);
    }
    return 0;
}
