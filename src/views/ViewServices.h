#pragma once
// ViewServices: the call the views make into the shell, the tray balloon, as a table of functions
// that the shell fills at start-up and tests fill with recorders. The views never include a header of
// src/shell/.
// Threads: filled on the UI thread before the first view is created; called on the UI thread.
//
// Each member is empty until bound; a view calls it through the helper below, and an unbound member
// shows nothing and leaves a line in the diagnostics log.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/BalloonKind.h"

struct ViewServices {
    // TrayIcon.ShowBalloon on MainTrayIcon: title and text in code page 936. Nothing waits for the
    // balloon.
    std::function<void(const std::string& title, const std::string& text, BalloonKind kind)> ShowBalloon;
};

// The one table of the process.
ViewServices& GetViewServices();

// Shows a balloon through ViewServices::ShowBalloon; while the shell has not bound it, the title and
// the text go to the diagnostics log as one line, so the outcome is not lost.
void ShowViewBalloon(std::string_view title, std::string_view text, BalloonKind kind);
