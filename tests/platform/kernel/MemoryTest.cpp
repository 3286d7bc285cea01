/*
 * Exercises the Windows-style global memory and module calls: a moveable block keeps its size and
 * bytes across lock and unlock, freed handles fail, and missing libraries or symbols return null
 * with the Windows error.
 */
#include "platform/kernel/Memory.h"
#include "platform/kernel/Module.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Memory, GlobalBlocksKeepTheirBytesAndSize) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 6);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(GlobalSize(mem), 6u);
    auto* p = static_cast<char*>(GlobalLock(mem));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[5], 0);
    std::memcpy(p, "hello", 6);
    // Unlock returns false once no lock is left on the block.
    EXPECT_FALSE(GlobalUnlock(mem));
    EXPECT_STREQ(static_cast<char*>(GlobalLock(mem)), "hello");
    GlobalUnlock(mem);
    EXPECT_EQ(GlobalFree(mem), nullptr);
    // Freed and bogus handles fail as on Windows.
    EXPECT_EQ(GlobalSize(mem), 0u);
    EXPECT_EQ(GlobalLock(mem), nullptr);
    // Freeing a handle already freed fails by returning the handle itself.
    EXPECT_EQ(GlobalFree(mem), mem);
}

TEST(Module, MissingLibrariesAndSymbolsFailCleanly) {
    EXPECT_EQ(LoadLibraryA("\\lib\\no-such-library.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
    HMODULE libc = LoadLibraryA("libc.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
    EXPECT_EQ(GetProcAddress(libc, "no_such_function_here"), nullptr);
    EXPECT_TRUE(FreeLibrary(libc));
}

}  // namespace
