/*
 * Tests the cipher that turns a group's name into a table name and back. The table is two salt
 * letters from A to Z, then two letters from A to P for each byte of the name. The tests cover
 * fixed salts, round trips with random salts, empty and short texts, salt case, nested rounds, the
 * byte and letter helpers, and the shape check on table names.
 */
#include "library/GroupTableName.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/CodePage.h"

using orvo::library::IsGroupTableName;

namespace {

// Test texts are written in UTF-8 here; the system holds them in code page 936.
std::string Gbk(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

TEST(GroupTableName, FixedVectorsEncipherAndDecipher) {
    struct Case {
        std::string name;
        const char* salt;
        const char* table;
    };
    // Guards the conversion itself, so that a failure in the fixed vectors below points at the
    // cipher and not at the code page.
    ASSERT_EQ(Gbk("默认列表"), "\xC4\xAC\xC8\xCF\xC1\xD0\xB1\xED");
    // The salts are fixed, so the outputs are fixed too. "a" with salt "AB" gives 2 + 2 = 4
    // letters, the eight-byte default name gives 2 + 16 = 18, and the twelve-byte name gives 26.
    const Case cases[] = {
        {"a", "AB", "ABDF"},
        {Gbk("默认列表"), "QZ", "QZNJIGGOIPDFGHHGLF"},
        {Gbk("我喜欢的音乐"), "MM", "MMHDFMFPHELGPICIMGDNOMBCOK"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GroupNameCipherRound(c.name, kGroupNameKey, c.salt), c.table) << c.salt;
        EXPECT_EQ(GroupNameFromTable(c.table, kGroupNameKey), c.name) << c.table;
    }
}

TEST(GroupTableName, RoundTripsWithFreshSalts) {
    // The inputs include SQL-like text and a three-byte string holding 0xFF and an embedded NUL,
    // so the round trip must cover every byte value and must not stop at NUL.
    for (const std::string& name : {std::string("My Songs 2024"), Gbk("默认列表"), Gbk("周杰伦 Jay 精选 #1"),
                                    std::string("'; drop table x; --"), std::string("\xFF\x00\x01", 3)}) {
        const std::string table = GroupTableName(name, kGroupNameKey);
        ASSERT_EQ(table.size(), 2 + 2 * name.size());
        EXPECT_TRUE(IsGroupTableName(table)) << table;
        for (size_t i = 0; i < table.size(); ++i) {
            // Only the salt letters use the whole alphabet. Each later letter carries four bits,
            // so it stays within the sixteen letters A to P.
            const char last = i < 2 ? 'Z' : 'P';
            EXPECT_TRUE(table[i] >= 'A' && table[i] <= last) << table;
        }
        EXPECT_EQ(GroupNameFromTable(table, kGroupNameKey), name);
    }
}

TEST(GroupTableName, SaltsDifferBetweenEncipherments) {
    // Two draws of 676 salts coincide now and then; ten in a row never do.
    const std::string name = Gbk("我喜欢的音乐");
    bool differed = false;
    const std::string first = GroupTableName(name, kGroupNameKey);
    // The loop stops at the first table that differs from the first one.
    for (int i = 0; i < 10 && !differed; ++i) differed = GroupTableName(name, kGroupNameKey) != first;
    EXPECT_TRUE(differed);
}

TEST(GroupTableName, EmptyAndShortTexts) {
    EXPECT_EQ(GroupTableName("", kGroupNameKey), "");
    EXPECT_EQ(GroupNameFromTable("", kGroupNameKey), "");
    EXPECT_EQ(GroupTableName("a", kGroupNameKey).size(), 4u);
    // The two characters are four bytes in code page 936, so the table is 2 + 2 * 4 = 10 letters.
    EXPECT_EQ(GroupTableName(Gbk("分组"), kGroupNameKey).size(), 10u);
    // A salt alone deciphers to nothing; an odd last letter is a pair of its own.
    EXPECT_EQ(DecipherGroupNameRound("AB", kGroupNameKey), "");
    EXPECT_EQ(DecipherGroupNameRound("ABD", kGroupNameKey).size(), 1u);
}

TEST(GroupTableName, SaltCaseIsKeptWhenDeciphering) {
    // The salt enters the key as the database lists it; the pairs are read without regard to case.
    EXPECT_EQ(GroupNameFromTable("ABdf", kGroupNameKey), "a");
    // A lower-case salt changes the key, so the same pairs decipher to another byte.
    EXPECT_NE(GroupNameFromTable("abDF", kGroupNameKey), "a");
    // With another key, one pair still yields one byte, but not the same byte.
    EXPECT_EQ(GroupNameFromTable("ABDF", "another key").size(), 1u);
    EXPECT_NE(GroupNameFromTable("ABDF", "another key"), "a");
}

TEST(GroupTableName, RepeatedRoundsNestAndUnwind) {
    const std::string name = Gbk("默认列表");
    const std::string twice = GroupTableName(name, kGroupNameKey, 2);
    // The second round enciphers the first round's table: 8 bytes give 18 letters, and those give
    // 2 + 36 = 38.
    EXPECT_EQ(twice.size(), 2 + 2 * (2 + 2 * name.size()));
    EXPECT_EQ(GroupNameFromTable(twice, kGroupNameKey, 2), name);
}

TEST(GroupTableName, EncodeByteAsLetters) {
    // The high nibble comes first, then the low nibble, each as 'A' plus its value. So 0x1E gives
    // 1 → 'B' and 14 → 'O'.
    EXPECT_EQ(EncodeByteAsLetters(0x00), "AA");
    EXPECT_EQ(EncodeByteAsLetters(0xFF), "PP");
    EXPECT_EQ(EncodeByteAsLetters(0x1E), "BO");
}

TEST(GroupTableName, LettersToNumber) {
    struct Case {
        const char* letters;
        int32_t value;
    };
    std::string text = "old";
    for (auto [letters, value] :
         {Case{"PP", 255}, {"AA", 0}, {"ba", 16}, {"Z", 25}, {"", 0}, {"A1", -2}, {"BAAAAAAAA", 0}}) {
        EXPECT_EQ(LettersToNumber(letters, text, false), value) << letters;
        // With the flag false, the text is emptied. With the flag true, it receives the decimal
        // result, including the error value -2.
        EXPECT_EQ(text, "");
    }
    EXPECT_EQ(LettersToNumber("PP", text, true), 255);
    EXPECT_EQ(text, "255");
    EXPECT_EQ(LettersToNumber("1", text, true), -2);
    EXPECT_EQ(text, "-2");
}

TEST(GroupTableName, IsGroupTableName) {
    // Lower-case letters pass, and "ZZPP" uses the highest salt letters and the highest pair
    // letters.
    for (const char* good : {"ABDF", "QZNJIGGOIPDFGHHGLF", "zzap", "ZZPP"}) EXPECT_TRUE(IsGroupTableName(good)) << good;
    // Rejected are: fewer than four letters, an odd length, a pair letter past P, digits, quotes,
    // spaces and semicolons.
    for (const char* bad : {"", "AB", "ABD", "ABDQ", "A1DF", "AB\"F", "AB DF", "ABDF;"}) {
        EXPECT_FALSE(IsGroupTableName(bad)) << bad;
    }
}

}  // namespace
