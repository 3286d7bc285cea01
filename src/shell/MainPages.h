#pragma once
// The main window's pages: which tab is selected, and whether the middle shows the album page or
// the song page with its header. Used by the controller and by the library refresh.
// Threads: the UI thread only.

#include <cstdint>
#include <string_view>

#include "views/AlbumInfoHeader.h"

enum class MainTab : std::int32_t;  // shell/MainWindow.h
// The tab selected (the group list's current row cleared); None clears all six.
void SwitchTab(MainTab tab);
// The two pages of the main window's middle.
enum class MainPage : std::int32_t { Songs, Albums };
// The album page, or the song page with the header's texts (ANSI).
void ShowPanel(MainPage page, std::string_view name = {}, std::string_view title = {}, std::string_view year = {},
               std::string_view count = {}, HeaderKind kind = HeaderKind::Album);
