/*
 * SwitchTab clears every tab button first and only then selects one, so exactly one stays selected
 * unless None is passed. ShowPanel shows one middle page and hides the other, setting the header's
 * texts only for the song page.
 */
#include "shell/MainPages.h"

#include "shell/MainWindow.h"
#include "views/MusicListView.h"

void SwitchTab(MainTab tab) {
    for (std::int32_t i = 1; i <= kMainTabCount; ++i) TabButton(static_cast<MainTab>(i)).Value(0);
    if (tab != MainTab::None) {
        TabButton(tab).Value(1);
        GroupListView.SetCurrent(0);
    }
}

void ShowPanel(MainPage page, std::string_view name, std::string_view title, std::string_view year,
               std::string_view count, HeaderKind kind) {
    if (page == MainPage::Albums) {
        AlbumPage().Visible(true);
        SongPage().Visible(false);
        return;
    }
    AlbumPage().Visible(false);
    SongPage().Visible(true);
    MainAlbumHeader.SetGroup(name, title, year, count, kind);
}
