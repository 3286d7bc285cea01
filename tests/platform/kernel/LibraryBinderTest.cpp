// LibraryBinder: a library's functions are bound, and a missing library or function leaves the binder
// not Ok with a reason that names it.

#include "platform/kernel/LibraryBinder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using orvo::kernel::LibraryBinder;
using StrlenFn = size_t (*)(const char*);

TEST(LibraryBinder, BindsFunctionsAndNamesWhatIsMissing) {
    LibraryBinder libc("libc.so.6");
    StrlenFn length = nullptr;
    libc.Bind(length, "strlen");
    ASSERT_TRUE(libc.Ok()) << libc.Error();
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);

    StrlenFn missing = &std::strlen;
    libc.Bind(missing, "orvo_no_such_function");
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(libc.Ok());
    EXPECT_NE(libc.Error().find("orvo_no_such_function"), std::string::npos) << libc.Error();
    // The first failure is the one kept.
    libc.Bind(missing, "orvo_another_missing_function");
    EXPECT_EQ(libc.Error().find("orvo_another_missing_function"), std::string::npos) << libc.Error();

    LibraryBinder absent("liborvo-not-installed.so.0");
    StrlenFn unbound = &std::strlen;
    absent.Bind(unbound, "strlen");
    EXPECT_EQ(unbound, nullptr);
    EXPECT_FALSE(absent.Ok());
    EXPECT_NE(absent.Error().find("liborvo-not-installed.so.0"), std::string::npos) << absent.Error();
}

}  // namespace
