// The `headless` backend: windows live in memory only (the window layer keeps their pixels, which
// the testing hooks read); the clipboard is a string; there are no desktop events.
// Threads: the clipboard string is guarded by m_mutex (any thread); the rest does nothing.

#include <mutex>

#include "platform/display/Backend.h"

namespace orvo::display {
namespace {

class HeadlessBackend final : public Backend {
  public:
    const char* Name() const override { return "headless"; }
    void CreateWindow(HWND, const WindowInfo&) override {}
    void DestroyWindow(HWND) override {}
    void ShowWindow(HWND, bool, bool) override {}
    void SetWindowRect(HWND, const RECT&) override {}
    void SetTitle(HWND, const std::string&) override {}
    void SetTopmost(HWND, bool) override {}
    void Raise(HWND, bool) override {}
    void Lower(HWND) override {}
    void Minimize(HWND) override {}
    void Restore(HWND) override {}
    void SetShape(HWND, const std::vector<uint8_t>*, int, int) override {}
    void SetOpacity(HWND, float) override {}
    void Present(HWND, const Image&, const RECT&) override {}
    void Pump(EventSink&) override {}
    bool CanWait() const override { return false; }
    void Wait(int) override {}
    void Wake() override {}
    void SetCursor(SystemCursor) override {}
    void SetCustomCursor(const Image&, POINT) override {}
    void SetIcon(HWND, const Image&) override {}
    void SetMouseCapture(HWND, bool) override {}
    void SetOwner(HWND, HWND) override {}
    void SetTextInput(HWND, bool) override {}
    void SetTextInputRect(HWND, const RECT&) override {}
    bool GetPointer(POINT*) override { return false; }
    void WarpPointer(int, int) override {}

    bool SetClipboardText(const std::string& utf8) override {
        std::lock_guard lock(m_mutex);
        m_clipboard = utf8;
        return true;
    }
    std::optional<std::string> GetClipboardText() override {
        std::lock_guard lock(m_mutex);
        return m_clipboard;
    }
    ScreenGeometry Screen() override { return ScreenGeometry{}; }

  private:
    std::mutex m_mutex;
    std::optional<std::string> m_clipboard;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadless() {
    return std::make_unique<HeadlessBackend>();
}

}  // namespace orvo::display
