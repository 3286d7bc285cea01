#pragma once
// The window options the settings and theme windows share: 560 x 450, the default title style and
// window style 43, background RGB(47, 50, 56) without the veil, caption drag with a right margin of
// 100 px.
// Threads: the UI thread only.

#include "framework/SkinWindow.h"

// `title_utf8` is the window's title; `title_style` must outlive the window's creation.
SkinWindowOptions CompanionWindowOptions(const char* title_utf8, TextStyle& title_style);
