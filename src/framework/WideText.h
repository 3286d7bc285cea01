#pragma once
// UTF-16LE text kept in one byte buffer, the toolkit's text type for drawing and the window functions.
// The buffer normally holds no terminating zero word; operations that hand the text on work on a copy
// with one zero word appended. Positions and counts are in UTF-16 units. A plain value: no locks, any
// thread may use its own copies.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/Bytes.h"
#include "platform/kernel/WinTypes.h"

class WideText {
  public:
    WideText() = default;
    WideText(const WideText&) = default;
    WideText(WideText&&) = default;
    WideText& operator=(const WideText&) = default;
    WideText& operator=(WideText&&) = default;
    virtual ~WideText() = default;

    // Text in code page 936 (the ANSI code page); kept without terminator.
    virtual void SetAnsi(std::string_view text);
    // The bytes exactly as given, terminator or not.
    virtual void SetBytes(std::span<const std::uint8_t> bytes);
    // (n + 1) x 2 zero bytes: room for n units and a terminator.
    virtual void Reserve(int n = 256);
    // The window's whole text followed by one zero word (just the zero word for a window without text
    // or no window).
    virtual void FromWindowText(HWND hwnd);
    virtual void Clear();

    // Inserts after the first k units (k < 0: at the start, k past the end: appended). Byte and wide
    // arguments lose one trailing zero word, if they have one.
    virtual void InsertAnsi(int k, std::string_view text);
    virtual void InsertBytes(int k, std::span<const std::uint8_t> bytes);
    // k and the character are bytes (taken modulo 256); character 0 gives false and changes nothing.
    virtual bool InsertChar(int k, int character);
    virtual void InsertWide(int k, const WideText& other);
    virtual void AppendAnsi(std::string_view text);
    virtual void AppendBytes(std::span<const std::uint8_t> bytes);
    // The unit whose value is the character byte; 0 appends a zero word.
    virtual void AppendChar(int character);
    virtual void AppendWide(const WideText& other);

    virtual void RemoveFirst(int n);
    virtual void RemoveLast(int n);
    // Removes unit p (one-based); p outside the buffer's units changes nothing.
    virtual void RemoveAt(int p);
    // Removes the n units after the first k.
    virtual void RemoveRange(int k, int n);

    // Ansi results go through the OEM code page and end before the first unit it cannot hold.
    virtual std::string ToAnsi() const;
    // Byte results carry one zero word at their end unless no_terminator is set.
    virtual orvo::Bytes GetBytes(bool no_terminator = false) const;
    virtual orvo::Bytes LeftBytes(int n, bool no_terminator = false) const;
    virtual std::string LeftAnsi(int n) const;
    virtual WideText LeftWide(int n) const;
    virtual orvo::Bytes RightBytes(int n, bool no_terminator = false) const;
    virtual std::string RightAnsi(int n) const;
    virtual WideText RightWide(int n) const;
    // n units starting with unit p (one-based; 0 means 1).
    virtual orvo::Bytes MidBytes(int p, int n, bool no_terminator = false) const;
    virtual std::string MidAnsi(int p, int n) const;
    virtual WideText MidWide(int p, int n) const;
    // The unit at p (one-based; 0 means 1), 0 past the last unit.
    virtual int CharAt(int p) const;

    // Replaces occurrences of sought at or after the one-based byte position start (0 means 1), at most
    // count of them (0: all). Matches start only at even byte offsets, so no UTF-16 unit is split.
    virtual void ReplaceBytes(std::span<const std::uint8_t> sought, std::span<const std::uint8_t> replacement,
                              int start = 1, int count = 0);
    virtual void ReplaceAnsi(std::string_view sought, std::string_view replacement, int start = 1, int count = 0);
    virtual void ReplaceWide(const WideText& sought, const WideText& replacement, int start = 1, int count = 0);

    // This buffer := the other's buffer followed by one zero word.
    virtual void Assign(const WideText& other);
    virtual void CopyTo(WideText& other) const;
    // True only for a buffer of no bytes; a buffer of zero words is not empty.
    virtual bool IsEmpty() const;
    // True when this buffer equals the other's buffer followed by one zero word (so after Assign).
    virtual bool Equals(const WideText& other) const;
    // Units before the first zero word.
    virtual int Length() const;

    // Puts the text (and one zero word) on the clipboard as CF_UNICODETEXT without emptying it first;
    // nothing happens when the clipboard cannot be opened. UI thread.
    virtual void CopyToClipboard() const;
    // The clipboard's Unicode text block, all of it: the text, its zero word and whatever slack the
    // block has. Empty when the clipboard cannot be opened or holds no Unicode text. UI thread.
    virtual void PasteFromClipboard();

  private:
    orvo::Bytes m_bytes;
};

// Code-page 936 text -> UTF-16LE, followed by one zero word unless no_terminator is set.
orvo::Bytes TextToUtf16Bytes(std::string_view text, bool no_terminator = false);
// UTF-16LE up to its first zero word (or its end) -> OEM code-page text, cut before the first unit the
// code page cannot hold.
std::string Utf16ToAnsi(std::span<const std::uint8_t> utf16);
WideText NewWideText(std::string_view text);
WideText NewWideTextFromBytes(std::span<const std::uint8_t> bytes);

// The longest text shown in one piece (a label, a window title, a menu caption, a list's cell), in
// UTF-16 units: tags and file names may carry megabytes, which would take hundreds of megabytes to
// lay out and draw.
inline constexpr int kShownTextLimit = 512;
// The text cut to kShownTextLimit units (never between the two halves of a surrogate pair).
WideText ShownText(const WideText& text);
// The same from code-page 936 text, converting no more bytes than the limit can need.
WideText NewShownText(std::string_view text);
