/*
 * Turns a display name into a table name and back. Each round seeds the keystream with the key
 * followed by the two salt letters, XORs every byte with the stream, and writes each result as two
 * letters A-P after the salt; deciphering reads the salt back off the front and replays the same
 * stream. Rounds nest, so GroupNameFromTable needs the same repeat_count that GroupTableName used.
 * IsGroupTableName checks only the shape of one round's output, not whether it deciphers to
 * anything.
 */
#include "library/GroupTableName.h"

#include <array>
#include <random>

namespace {

// EncodeByteAsLetters indexes only the first 16 letters (A-P), since each index is a nibble from 0
// to 15.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The RC4-like generator of the stored format: j adds 1 on every step of both the key schedule and the
// keystream, and i steps by 2 (odd positions 1, 3, ... 255, then 1 again).
class GroupNameKeystream {
  public:
    explicit GroupNameKeystream(std::string_view key) {
        for (int n = 0; n < 256; ++n) m_s[n] = static_cast<uint8_t>(n);
        // With an empty key the table stays the identity permutation 0..255, and Next still runs
        // from it.
        if (key.empty()) return;
        int j = -1;
        for (int i = 0; i < 256; ++i) {
            // The key bytes repeat cyclically: with a 9-byte key, position 10 uses key byte 1.
            const auto t = static_cast<uint8_t>(key[static_cast<size_t>(i) % key.size()]);
            j = (j + 1 + m_s[i] + t) & 0xFF;
            std::swap(m_s[i], m_s[j]);
        }
    }

    uint8_t Next() {
        // m_i starts at -1, so the first call uses position 1; after 255 it wraps to 1 again, so
        // even positions are never stepped as i.
        m_i = (m_i + 2) & 0xFF;
        m_j = (m_j + 1 + m_s[m_i]) & 0xFF;
        std::swap(m_s[m_i], m_s[m_j]);
        return m_s[(m_s[m_i] + m_s[m_j]) & 0xFF];
    }

  private:
    std::array<uint8_t, 256> m_s{};
    int m_i = -1;
    int m_j = -1;
};

char RandomSaltLetter() {
    // Seeded once per thread on its first use, so no two threads share generator state.
    thread_local std::mt19937 s_random{std::random_device{}()};
    std::uniform_int_distribution<int> letter(0, 25);
    return static_cast<char>('A' + letter(s_random));
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsNibbleLetter(char c) {
    return (c >= 'A' && c <= 'P') || (c >= 'a' && c <= 'p');
}

}  // namespace

std::string GroupTableName(std::string_view display_name, std::string_view key, int32_t repeat_count) {
    std::string text(display_name);
    // An empty name gets no salt, so it maps to an empty table name, and an empty table name maps
    // back to empty.
    if (text.empty()) return text;
    // Each round enciphers the previous round's letters, so two rounds over n bytes give 2 + 2*(2
    // + 2n) letters.
    for (int32_t round = 0; round < repeat_count; ++round) text = GroupNameCipherRound(text, key);
    return text;
}

std::string GroupNameCipherRound(std::string_view text, std::string_view key) {
    const char salt[2] = {RandomSaltLetter(), RandomSaltLetter()};
    return GroupNameCipherRound(text, key, std::string_view(salt, 2));
}

std::string GroupNameCipherRound(std::string_view text, std::string_view key, std::string_view salt) {
    std::string cipher_key(key);
    cipher_key += salt;
    GroupNameKeystream stream(cipher_key);
    std::string result(salt);
    result.reserve(salt.size() + 2 * text.size());
    // Each byte is XORed with the next keystream byte before it is encoded, so the same text under
    // another salt gives other letters.
    for (char c : text) result += EncodeByteAsLetters(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ stream.Next()));
    return result;
}

std::string EncodeByteAsLetters(uint8_t value) {
    // For 0x3C, the high nibble 3 gives D and the low nibble 12 gives M, so the result is "DM";
    // LettersToNumber reads it back as 3*16+12 = 60.
    return {kAlphabet[value >> 4], kAlphabet[value & 0x0F]};
}

std::string GroupNameFromTable(std::string_view table_name, std::string_view key, int32_t repeat_count) {
    std::string text(table_name);
    // The last salt added is in front, so each round undoes the most recent enciphering round
    // first.
    for (int32_t round = 0; round < repeat_count; ++round) text = DecipherGroupNameRound(text, key);
    return text;
}

std::string DecipherGroupNameRound(std::string_view text, std::string_view key) {
    if (text.empty()) return {};
    // substr clamps to the text's length, so a one-letter text becomes the whole salt with an
    // empty rest, and the result is an empty name.
    const std::string_view salt = text.substr(0, 2);
    const std::string_view rest = text.substr(salt.size());
    std::string cipher_key(key);
    // The salt is part of the keystream key, so lowercase salt letters seed a different stream
    // than their capitals, even though the nibble letters read the same in either case.
    cipher_key += salt;
    GroupNameKeystream stream(cipher_key);
    std::string name;
    name.reserve(rest.size() / 2 + 1);
    std::string scratch;
    for (size_t pos = 0; pos < rest.size(); pos += 2) {
        // Only the low 8 bits of each pair's value are kept; scratch is cleared on every call
        // because as_text is false.
        const auto byte = static_cast<uint8_t>(LettersToNumber(rest.substr(pos, 2), scratch, false) & 0xFF);
        name += static_cast<char>(byte ^ stream.Next());
    }
    return name;
}

int32_t LettersToNumber(std::string_view letters, std::string& result_text, bool as_text) {
    result_text.clear();
    // Unsigned arithmetic wraps instead of overflowing on long texts; only the low bits are kept.
    uint64_t value = 0;
    for (char c : letters) {
        int64_t digit = -2;
        if (c >= 'A' && c <= 'Z') digit = c - 'A';
        if (c >= 'a' && c <= 'z') digit = c - 'a';
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    if (as_text) result_text = std::to_string(static_cast<int64_t>(value));
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

namespace orvo::library {

bool IsGroupTableName(std::string_view name) {
    // A 2-byte name gives 2 + 4 = 6 letters; 4 is the least length, made of the salt plus one
    // byte.
    if (name.size() < 4 || name.size() % 2 != 0) return false;
    if (!IsLetter(name[0]) || !IsLetter(name[1])) return false;
    for (char c : name.substr(2)) {
        if (!IsNibbleLetter(c)) return false;
    }
    return true;
}

}  // namespace orvo::library
