/*
 * Builds the one set of window options shared by several companion windows; only the title and its
 * style come from the caller.
 */
#include "companion/CompanionWindowOptions.h"

#include "framework/Colour.h"
#include "framework/WideText.h"
#include "platform/kernel/CodePage.h"

// title_style is kept as a pointer, not copied, so it must still exist when the window is created.
SkinWindowOptions CompanionWindowOptions(const char* title_utf8, TextStyle& title_style) {
    SkinWindowOptions options;
    options.title_style = &title_style;
    options.title_text = NewWideText(orvo::cp::Utf8ToAnsi(title_utf8));
    options.rect = RectRecord{0, 0, 560, 450};
    options.style = kWindowCentred | kWindowCloseButton | kWindowMinimiseButton | kWindowNoEffect;
    options.background_colour = ArgbColor(0x38322F);  // RGB(47, 50, 56)
    options.veil_off = true;
    options.drag_margin_right = 100;
    return options;
}
