#include "shell/Playback.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "engine/AudioEngine.h"
#include "engine/PlaybackState.h"
#include "engine/RuntimeLibrary.h"
#include "framework/FilePathNames.h"
#include "framework/SkinResources.h"
#include "framework/WideText.h"
#include "library/GroupSongRows.h"
#include "library/GroupSongTable.h"
#include "library/SongImport.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"
#include "platform/sfx/BassSfx.h"
#include "platform/win/Timer.h"
#include "shell/CoverLookup.h"
#include "shell/EqualizerWindow.h"
#include "shell/MainWindow.h"
#include "shell/ShellGlobals.h"
#include "shell/TaskbarButton.h"
#include "shell/TrayIcon.h"
#include "shell/Visualisation.h"
#include "views/TrayMenu.h"

namespace {

constexpr int kFadeSteps = 20;
constexpr DWORD kFadeStepMs = 10;

// Failed opens in a row since the last song that opened (a queue of only unplayable rows stops after
// one pass).
std::int32_t s_failed_opens = 0;
// True while FadeOutSong runs; song changes and fades asked for meanwhile are ignored.
bool s_fading = false;
// True while the window shows the playing state.
bool s_playing_shown = false;
// The play count of the song's fresh start, kept for the badge of a resumed song.
std::int32_t s_play_count = 0;
// Mode 4's generator, seeded from the kernel clock before each pick of PlayNext.
std::mt19937 s_random;

// The playing song's row until the library knows the song's exact length (at its open, or on a
// progress tick once a slow disk has given it): the time the row keeps is then checked against it.
struct SongTimeCheck {
    bool pending = false;
    std::string table;
    std::int32_t id = 0;
    std::string stored;  // the row's time text as the song started
};
SongTimeCheck s_time_check;

// A length or position the library could not give (its failure value) counts as 0.
QWORD Checked(QWORD bytes) {
    return bytes == static_cast<QWORD>(-1) ? 0 : bytes;
}

using orvo::cp::Utf8ToAnsi;

void SetPlayButtonImages(const char* normal, const char* hover) {
    const orvo::Bytes normal_bytes = GetSkinFile(normal);
    const orvo::Bytes hover_bytes = GetSkinFile(hover);
    PlayButton().SetImages(normal_bytes, hover_bytes);
}

// The rows of the list a source names.
std::int32_t RowCount(PlaySource source) {
    if (source == PlaySource::SongList) return SongListView.Count();
    if (source == PlaySource::PlayQueue) return MainPlayQueue.Count();
    return 0;
}

// The row's song as the list a source names keeps it: what the list writes back shows in it at once.
const SongEntry& RowSong(PlaySource source, std::int32_t row) {
    return source == PlaySource::SongList ? SongListView.GetSong(row) : MainPlayQueue.GetSong(row);
}

// Calls `change` with the list a source names, the song list or the play queue: what it writes to a row
// shows in that list at once.
template <typename Change>
void ChangeInRowList(PlaySource source, Change&& change) {
    if (source == PlaySource::SongList)
        change(SongListView);
    else
        change(MainPlayQueue);
}

std::int32_t RandomRow(std::int32_t count) {
    std::uniform_int_distribution<std::int32_t> pick(1, count);
    return pick(s_random);
}

// The stopped display after a fade that starts no song: the faded channel stops too.
void StopAfterFade(bool faded) {
    if (faded) MainAudioEngine.Stop(ChannelHandle);
    SetPlayState(PlayStateCode::Stopped, true);
}

// Runs the fade of a song change; false when one runs already (the change is then ignored).
bool FadeOut(bool fade) {
    if (s_fading) return false;
    if (fade) FadeOutSong();
    return true;
}

void PumpPendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Waits `ms` on the kernel clock (the manual clock advances with Sleep) while handling messages.
void WaitPumping(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        PumpPendingMessages();
        if (GetTickCount64() >= end) return;
        Sleep(1);
    }
}

// Once the playing song's length is exact: a kept time more than a second off it (an import that had
// only an estimate, or a file changed since) is corrected in the song's group table and in the rows of
// the song list and the queue, and the total-time label shows the exact length.
void CheckSongTime() {
    if (!s_time_check.pending || ChannelHandle == 0) return;
    const QWORD exact = MainAudioEngine.GetExactLength(ChannelHandle);
    if (exact == static_cast<QWORD>(-1)) return;
    s_time_check.pending = false;
    const double seconds = MainAudioEngine.BytesToSeconds(ChannelHandle, exact);
    if (!(seconds >= 0.0)) return;
    const std::optional<std::int64_t> stored = ParseSongDuration(s_time_check.stored);
    if (stored && std::fabs(seconds - static_cast<double>(*stored)) <= 1.0) return;
    const std::string time = FormatSongDuration(static_cast<std::int64_t>(seconds));
    LengthLabel().SetTextAnsi(time + "/");
    if (s_time_check.table.empty()) return;
    std::string error;
    if (!UpdateGroupSong(s_time_check.table, kGroupSongTime, time, s_time_check.id, error)) {
        OrvoLog("shell", "the time of song %d stays: %s", static_cast<int>(s_time_check.id),
                orvo::cp::AnsiToUtf8(error).c_str());
        return;
    }
    SongListView.ShowSongTime(s_time_check.table, s_time_check.id, time);
    MainPlayQueue.ShowSongTime(s_time_check.table, s_time_check.id, time);
}

void PlayQueueRow(std::int32_t row) {
    PlayListItem(row, MainPlayQueue.GetText(row, "path"), PlaySource::PlayQueue);
}

}  // namespace

bool IsPlayingShown() {
    return s_playing_shown;
}

void ResetPlaybackController() {
    s_time_check = SongTimeCheck{};
    s_failed_opens = 0;
    s_fading = false;
    s_playing_shown = false;
    s_play_count = 0;
}

void PlayListItem(std::int32_t index, std::string_view path, PlaySource source) {
    if (s_fading) return;
    const std::string song(path);
    s_time_check.pending = false;
    PlayerState.source = source;
    CurrentIndex = index;
    MainAudioEngine.Stop(ChannelHandle);
    MainAudioEngine.FreeChannel(ChannelHandle);
    ChannelHandle = MainAudioEngine.Open(song);
    SongLength = ChannelHandle ? Checked(MainAudioEngine.GetLength(ChannelHandle)) : 0;
    WriteSetting(orvo::settings::kPlayer, orvo::settings::kPath, song);
    PlayingSongPath = song;
    MainAlbumGrid.SetPlayingAlbum(MainAlbumGrid.SelectedName());
    SongListView.SetPlayingPath(song);
    MainPlayQueue.SetPlayingPath(song);

    if (source != PlaySource::SongList && source != PlaySource::PlayQueue) return;
    // Rows are read only within their list: a list that shrank under the caller names no row.
    if (index < 1 || index > RowCount(source)) {
        OrvoLog("shell", "row %d is not in list %d", index, static_cast<int>(source));
        return;
    }
    // The play count, error flag and date written below show in the row's record.
    const SongEntry& entry = RowSong(source, index);
    NowPlayingTexts[1] = entry.title;
    NowPlayingTexts[2] = entry.gs;
    // A short text moved in is copied into the buffer of the one before: give a long title's back.
    NowPlayingTexts[1].shrink_to_fit();
    NowPlayingTexts[2].shrink_to_fit();
    LengthLabel().SetTextAnsi(entry.time + "/");
    const std::string table = entry.table;
    const std::int32_t id = entry.id;
    const std::string stored_time = entry.time;
    if (ChannelHandle == 0) {
        OrvoLog("shell", "the song %s does not open", orvo::path::ToNativePath(song).c_str());
        ++s_failed_opens;
        ChangeInRowList(source, [&](auto& list) { list.MarkError(index, table, id); });
        MainTrayIcon.ShowBalloon(Utf8ToAnsi("注意:"), entry.title + Utf8ToAnsi("【解码错误!!!】"));
    } else {
        s_failed_opens = 0;
        ChangeInRowList(source, [&](auto& list) { list.AddPlayCount(index, table, id); });
        SetPlayState(PlayStateCode::Playing, true, entry.cs);
        ChangeInRowList(source, [&](auto& list) { list.SetLastPlayed(index, table, id); });
    }
    MainLyricsView.SetSongInfo(entry.zj, std::to_string(entry.cs), entry.jl);
    if (ChannelHandle != 0) {
        s_time_check = SongTimeCheck{true, table, id, stored_time};
        CheckSongTime();
    }
}

void SetPlayState(PlayStateCode state, std::optional<bool> restart, std::optional<std::int32_t> play_count) {
    if (state == PlayStateCode::Playing) {
        // A song that failed to open has no channel: nothing of its start runs.
        if (ChannelHandle == 0) return;
        s_playing_shown = true;
        MainRecommendPanel.SetPlaying(true);
        MainDiscPanel.SetPlaying(true);
        SongListView.SetPlayIcon(true);
        MainPlayQueue.SetPlayIcon(true);
        // Measured and laid out again, so that a title wider than the label scrolls (the base text
        // operations would keep the old caption's layout and never start the marquee).
        TitleLabel().SetText(NewWideText(NowPlayingTexts[1]));
        MainAudioEngine.SetVolume(ChannelHandle, CurrentVolume);
        SetTimer(MainWindowHandle, kProgressTimerId, kProgressTimerMs, OnProgressTimer);
        MainLevelMeter.SetStopped();
        SetPlayButtonImages("\\pay\\wpause.png", "\\pay\\wpauseh.png");
        if (play_count) s_play_count = *play_count;
        MainBadgeStrip.SetCaptions(
            BitrateCaption(MainAudioEngine.GetBitrate(ChannelHandle)),
            FileExtension(FileNameOfPath(ReadSetting(orvo::settings::kPlayer, orvo::settings::kPath))),
            std::to_string(s_play_count) + "c");
        MainLyricsView.SetRunning(true);
        if (MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PAUSED) {
            MainAudioEngine.Play(ChannelHandle, restart.value_or(false) ? TRUE : FALSE);
        } else {
            if (EqualizerSwitchedOn()) ApplyEqualizer();
            MainAudioEngine.Play(ChannelHandle, restart.value_or(true) ? TRUE : FALSE);
            LoadCover(true);
            LoadLyricsFile(true);
            const std::string title = NowPlayingTexts[1] + TitleTexts[1];
            MainWindow.SetTitle(NewWideText(title), true);
            MainTaskbarButton.SetThumbnailTooltip(title.c_str());
            MainTrayIcon.SetTip(NowPlayingTexts[1]);
            MainTrayMenu.SetTitle(NowPlayingTexts[1]);
            LengthLabel().Refresh();
        }
        if (VisualPanel().Visible()) SetTimer(MainWindowHandle, kVisualTimerId, kVisualTimerMs, OnVisualTimer);
        MainTrayMenu.SetPlayButton(true);
        if (!MainBadgeStrip.Visible()) MainBadgeStrip.Visible(true);
        MainTaskbarButton.SetProgressState(TBPF_NORMAL);
        return;
    }
    if (state != PlayStateCode::Stopped && state != PlayStateCode::Paused) return;
    s_playing_shown = false;
    SetPlayButtonImages("\\pay\\wplay.png", "\\pay\\wplayh.png");
    SongListView.SetPlayIcon(false);
    MainPlayQueue.SetPlayIcon(false);
    MainSpectrumView.SetStopped(true);
    MainDiscPanel.SetPlaying();
    MainRecommendPanel.SetPlaying(false);
    MainLevelMeter.SetStopped(true);
    TitleLabel().StopMarquee();
    MainTrayMenu.SetPlayButton(false);
    KillTimer(MainWindowHandle, kProgressTimerId);
    KillTimer(MainWindowHandle, kVisualTimerId);
    if (state == PlayStateCode::Stopped) {
        MainLyricsView.ClearLyrics();
        SeekBar().SetValue(0);
        MainTaskbarButton.SetProgressState(TBPF_NOPROGRESS);
    } else {
        MainAudioEngine.Pause(ChannelHandle);
        MainTaskbarButton.SetProgressState(TBPF_PAUSED);
    }
    MainLyricsView.SetRunning(false);
}

void ShowPlayedTime() {
    const QWORD position = ChannelHandle ? Checked(MainAudioEngine.GetPosition(ChannelHandle)) : 0;
    const double seconds = ChannelHandle ? MainAudioEngine.BytesToSeconds(ChannelHandle, position) : 0.0;
    const std::string time = SecondsToMinSec(seconds > 0 ? seconds : 0.0);
    if (PositionLabel().GetTextAnsi() != time) PositionLabel().SetTextAnsi(time);
}

void OnProgressTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (id != kProgressTimerId) return;
    const QWORD position = ChannelHandle ? Checked(MainAudioEngine.GetPosition(ChannelHandle)) : 0;
    // A file that states no length of its own is measured after its open when that takes long (a slow
    // disk): the bar follows the measured length once it is known.
    if (ChannelHandle) SongLength = Checked(MainAudioEngine.GetLength(ChannelHandle));
    CheckSongTime();
    const QWORD length = SongLength;
    const std::int32_t permille =
        length == 0 ? 0
                    : static_cast<std::int32_t>(static_cast<double>(position) / static_cast<double>(length) * 1000.0);
    // A tick that moves neither the bar nor the time (the time moves on one tick in five) repaints
    // nothing: the pointer over the bar stops this timer, so nothing else moves the thumb meanwhile.
    if (SeekBar().Value() != permille) SeekBar().SetValue(permille);
    ShowPlayedTime();
    MainTaskbarButton.SetProgressValue(permille, 1000);
    if (ChannelHandle != 0 && MainAudioEngine.IsActive(ChannelHandle) != BASS_ACTIVE_STOPPED) return;
    if (s_fading) return;

    // The song has ended, or the song chosen last did not open.
    const PlaySource source = PlayerState.source;
    const PlayMode mode = PlayerState.mode;
    if (ChannelHandle == 0) {
        const bool goes_on = source == PlaySource::PlayQueue &&
                             (mode == PlayMode::InOrder || mode == PlayMode::Shuffle || mode == PlayMode::Loop) &&
                             s_failed_opens < MainPlayQueue.Count();
        if (goes_on)
            PlayNext(0);
        else
            SetPlayState(PlayStateCode::Stopped, true);
        return;
    }
    if (source == PlaySource::PlayQueue) {
        // A song without audio is not repeated for ever.
        if (mode == PlayMode::RepeatOne && SongLength == 0)
            SetPlayState(PlayStateCode::Stopped, true);
        else
            PlayNext(0);
    } else if (source == PlaySource::SongList) {
        SetPlayState(PlayStateCode::Stopped, true);
    }
}

std::string SecondsToMinSec(double seconds) {
    auto two_digits = [](long long value) {
        std::string text = std::to_string(value);
        return text.size() == 1 ? "0" + text : text;
    };
    const auto minutes = static_cast<long long>(seconds / 60.0);
    const auto rest = static_cast<long long>(std::fmod(seconds, 60.0));
    return two_digits(minutes) + ":" + two_digits(rest);
}

std::string BitrateCaption(float kbps) {
    const long long tenths = std::llround(static_cast<double>(kbps) * 10.0);
    if (tenths % 10 == 0) return std::to_string(tenths / 10);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%lld", tenths / 10, std::llabs(tenths % 10));
    return text;
}

void FadeOutSong() {
    if (s_fading) return;
    s_fading = true;
    for (int step = 1; step <= kFadeSteps; ++step) {
        PumpPendingMessages();
        WaitPumping(kFadeStepMs);
        const double volume = CurrentVolume - (CurrentVolume / 20.0) * step;
        MainAudioEngine.SetVolume(ChannelHandle, static_cast<int>(volume));
    }
    s_fading = false;
}

bool QueueSongPlays() {
    return CurrentIndex != 0 && PlayerState.source == PlaySource::PlayQueue;
}

void PlayNext(bool fade) {
    if (!FadeOut(fade)) return;
    const bool faded = fade;
    const std::int32_t count = MainPlayQueue.Count();
    switch (PlayerState.mode) {
        case PlayMode::Stop:
            StopAfterFade(faded);
            return;
        case PlayMode::RepeatOne:
            SetPlayState(PlayStateCode::Playing, true);
            return;
        case PlayMode::InOrder:
        case PlayMode::Loop:
            NextIndex = CurrentIndex + 1;
            if (NextIndex > count) {
                NextIndex = 1;
                if (PlayerState.mode == PlayMode::InOrder || count == 0) {
                    StopAfterFade(faded);
                    return;
                }
            }
            break;
        case PlayMode::Shuffle:
            if (count == 0) {
                StopAfterFade(faded);
                return;
            }
            s_random.seed(static_cast<std::mt19937::result_type>(orvo::clock::NowMs()));
            NextIndex = RandomRow(count);
            break;
        default:
            // No play mode: the song plays on, heard again.
            if (faded) MainAudioEngine.SetVolume(ChannelHandle, CurrentVolume);
            return;
    }
    PlayQueueRow(NextIndex);
}

void ToggleResume() {
    if (MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PAUSED)
        SetPlayState(PlayStateCode::Playing, false);
    else
        SetPlayState(PlayStateCode::Paused);
}

void ApplyVolume(std::int32_t volume) {
    CurrentVolume = volume;
    MainAudioEngine.SetVolume(ChannelHandle, CurrentVolume);
}

void PlayPrevious(bool fade) {
    if (!FadeOut(fade)) return;
    const std::int32_t count = MainPlayQueue.Count();
    if (count == 0) {
        StopAfterFade(fade);
        return;
    }
    if (PlayerState.mode == PlayMode::Shuffle)
        PreviousIndex = RandomRow(count);
    else
        PreviousIndex = CurrentIndex - 1 >= 1 ? CurrentIndex - 1 : 1;
    if (PreviousIndex > count) PreviousIndex = count;
    PlayQueueRow(PreviousIndex);
}

void InitAudio() {
    const std::int32_t device = SettingToInt(ReadSetting(orvo::settings::kSetting, orvo::settings::kSound));
    bool opened = MainAudioEngine.Init(device, 44100, 0, MainWindowHandle);
    if (!opened && device != -1) {
        OrvoLog("shell", "output device %d does not open; the default device is used", device);
        opened = MainAudioEngine.Init(-1, 44100, 0, MainWindowHandle);
    }
    if (!opened) OrvoLog("shell", "the default output device does not open: no sound");
    ORVO_BASS_SFX(BASS_SFX_Init)(nullptr, MainWindowHandle);

    const std::string folder = orvo::path::ProgramFolder();
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\Plugins\\\\cod_*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!MainAudioEngine.LoadPlugin(folder + "\\Plugins\\" + found.cFileName))
                OrvoLog("shell", "codec plug-in %s does not load", orvo::cp::AnsiToUtf8(found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }

    LoadEqualizerPositions();
}
