#pragma once
// Reads the X clipboard (the CLIPBOARD selection as UTF8_STRING) on a connection of its own, with
// the incremental transfer (INCR) that owners use for texts larger than one request, so that a
// large text arrives whole. SDL's own reader takes the first answer only and gives nothing for an
// incremental one.
// Threads: the display thread only (the one that uses the backend).

#include <memory>
#include <optional>
#include <string>

namespace orvo::display {

class X11ClipboardReader {
  public:
    X11ClipboardReader();
    ~X11ClipboardReader();
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    // The clipboard's text (UTF-8). Empty, with a line in the diagnostics log, when the owner has not
    // handed it over whole 3 s after the request (an owner that went quiet or sends slowly) or it
    // passed 256 MB: nothing is pasted, and nobody asks that owner again for this paste. nullopt when
    // this reader cannot tell: no X connection, no owner, the owner is the window that
    // NoteOwnClipboard named (the program's own text, which SDL keeps itself), or the owner refused
    // the format.
    std::optional<std::string> Read();
    // Called after the program put text on the clipboard: the selection's owner is now the
    // program's own window, read through SDL.
    void NoteOwnClipboard();

  private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;  // opened at the first use; null when X is not there
    bool m_tried = false;
    unsigned long m_own_owner = 0;  // the X window that owns the selection for the program, 0 for none

    Connection* Open();
};

}  // namespace orvo::display
