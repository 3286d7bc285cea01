// The connection's lock: Close from one thread while another is inside a call or holds a statement
// across calls; a call after Close; Close asked from inside an operation of the same connection.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "LibraryTestSupport.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/Log.h"
#include "platform/testing/ThreadWait.h"
#include "platform/testing/WaitUntil.h"

namespace {

using orvo::test::ReadFile;
using orvo::test::SqliteLibraryPath;
using orvo::test::TempFolder;

constexpr int kRows = 5000;
constexpr auto kDeadline = std::chrono::seconds(10);

bool WaitFor(const std::atomic<bool>& flag) {
    return orvo::testing::WaitUntil([&] { return flag.load(); }, kDeadline, std::chrono::milliseconds(1));
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The diagnostics log into a file of the test's folder for the fixture's length.
class ConnectionLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orvo::SetLogTarget(m_folder.File("log.txt"));
        ASSERT_TRUE(m_db.Open(m_folder.File("songs.db"), true, "", false, true, SqliteLibraryPath()));
        ASSERT_TRUE(m_db.Exec("create table big (n integer, title text)"));
        ASSERT_TRUE(m_db.Exec("with recursive c(n) as (select 1 union all select n + 1 from c where n < " +
                              std::to_string(kRows) + ") insert into big select n, 'song ' || n from c"));
    }
    void TearDown() override { orvo::SetLogTarget(""); }

    std::string Log() const { return ReadFile(m_folder.File("log.txt")); }

    TempFolder m_folder;
    SqliteDatabase m_db;
};

// What the SQL function "pace" of the next test shares with it.
struct Pace {
    SqliteDatabase* db = nullptr;
    std::atomic<bool> inside{false};   // the worker's Step is in the function at the chosen row
    std::atomic<bool> closing{false};  // the UI thread is about to call Close
    pid_t closer = 0;                  // the UI thread's kernel id
    std::atomic<int> order{0};
    int call_ended = 0;  // order number at the end of the function's slow call
};
Pace s_pace;

// pace(n): n; at row 100 it holds the worker's Step until Close waits for the lock, then reads its
// value again (a nested call of the same connection while Close waits).
void PaceFunction(sqlite3_context* context, int, sqlite3_value** values) {
    SqliteDatabase& db = *s_pace.db;
    const int n = db.ValueInt(values[0]);
    if (n == 100) {
        s_pace.inside = true;
        if (WaitFor(s_pace.closing)) {
            // The UI thread does nothing between the flag and Close, so once asleep it waits for the lock.
            EXPECT_TRUE(orvo::testing::WaitUntilThreadSleeps(s_pace.closer, kDeadline));
        }
        s_pace.call_ended = ++s_pace.order;
    }
    db.ResultInt(context, db.ValueInt(values[0]));
}

// The exit closes the connection while the group loader steps through a large query: Close waits for
// the Step in progress, the statement the worker holds keeps delivering its rows until it finalizes
// it, and the worker's next calls fail with "no database is open" and leave one log line.
TEST_F(ConnectionLockTest, CloseWaitsForTheCallInProgressAndLaterCallsFailCleanly) {
    s_pace.db = &m_db;
    s_pace.inside = false;
    s_pace.closing = false;
    s_pace.closer = orvo::testing::CurrentThreadId();
    s_pace.order = 0;
    s_pace.call_ended = 0;
    ASSERT_TRUE(m_db.CreateFunction("pace", 1, nullptr, PaceFunction));
    int rows = 0;
    int64_t sum = 0;
    bool finalized = false;
    bool prepared_after_close = true;
    std::string exec_error;
    std::thread worker([&] {
        SqliteDatabase::Statement query = m_db.Prepare("select pace(n), title from big order by n");
        while (m_db.Step(query)) {
            ++rows;
            sum += m_db.ColumnInt64(query, 0);
        }
        finalized = m_db.Finalize(query);
        SqliteDatabase::Statement next = m_db.Prepare("select count(*) from big");
        prepared_after_close = next != nullptr;
        (void)m_db.Finalize(next);
        (void)m_db.Exec("select 1", &exec_error);
    });
    ASSERT_TRUE(WaitFor(s_pace.inside));
    s_pace.closing = true;
    const bool closed = m_db.Close();
    const int close_returned = ++s_pace.order;
    worker.join();

    EXPECT_TRUE(closed);
    EXPECT_LT(s_pace.call_ended, close_returned);  // Close came back only after the worker's call
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(sum, int64_t{kRows} * (kRows + 1) / 2);
    EXPECT_TRUE(finalized);
    EXPECT_FALSE(prepared_after_close);
    EXPECT_EQ(exec_error, "no database is open");
    EXPECT_EQ(m_db.ErrorMessage(), "no database is open");
    EXPECT_EQ(CountOf(Log(), "after the connection was closed"), 1) << Log();
    EXPECT_EQ(m_db.Handle(), nullptr);
    // The connection opens again and the rows are all there.
    ASSERT_TRUE(m_db.Open(m_folder.File("songs.db"), true, "", false, false, SqliteLibraryPath()));
    std::vector<std::vector<std::string>> cells;
    int result_rows = 0, columns = 0;
    ASSERT_TRUE(m_db.GetTable("select count(*) from big", cells, result_rows, columns));
    EXPECT_EQ(cells[0][0], std::to_string(kRows));
    s_pace.db = nullptr;
}

// A worker calling without pause (statements prepared, stepped and finalized; Exec) while the
// connection is closed and opened again, round after round: each Close frees the library when no
// statement lives, so a call slipping past the lock would use a freed connection or entry table
// (the sanitizer build catches it). Every call before Close succeeds; the first after it fails.
TEST_F(ConnectionLockTest, ClosingUnderAWorkerThatNeverPausesIsSafe) {
    ASSERT_TRUE(m_db.Close());
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(m_db.Open(m_folder.File("songs.db"), true, "", false, false, SqliteLibraryPath()));
        std::atomic<int> calls = 0;
        std::atomic<bool> started = false;
        int failures_while_open = 0;
        std::string last_error;
        std::thread worker([&] {
            for (;;) {
                ScopedStatement count(m_db, m_db.Prepare("select count(*), max(title) from big where n > 4000"));
                if (!count) break;
                if (!m_db.Step(count.get()) || m_db.ColumnInt(count.get(), 0) != 1000) ++failures_while_open;
                if (!m_db.Exec("select 1", &last_error)) break;
                if (++calls == 5) started = true;
            }
            // The loop ends at the first call after Close: a Prepare that gave no statement, or Exec.
            std::string error;
            (void)m_db.Exec("select 1", &error);
            last_error = error;
        });
        ASSERT_TRUE(WaitFor(started));
        EXPECT_TRUE(m_db.Close());
        worker.join();
        EXPECT_EQ(failures_while_open, 0) << round;
        EXPECT_EQ(last_error, "no database is open") << round;
    }
}

// pace_close(n): asks its own connection to close from inside the Step that runs it.
bool s_close_result = true;
void CloseFromInsideFunction(sqlite3_context* context, int, sqlite3_value** values) {
    SqliteDatabase& db = *s_pace.db;
    s_close_result = db.Close();
    db.ResultInt(context, db.ValueInt(values[0]));
}

// Close, Open and Rekey from inside an operation of the same connection would wait for themselves:
// they are refused at once, with a log line, and the connection goes on working.
TEST_F(ConnectionLockTest, CloseFromInsideAnOperationIsRefusedInsteadOfWaitingForever) {
    s_pace.db = &m_db;
    ASSERT_TRUE(m_db.CreateFunction("close_now", 1, nullptr, CloseFromInsideFunction));
    {
        ScopedStatement statement(m_db, m_db.Prepare("select close_now(7)"));
        ASSERT_TRUE(m_db.Step(statement.get()));
        EXPECT_EQ(m_db.ColumnInt(statement.get(), 0), 7);
    }
    EXPECT_FALSE(s_close_result);
    EXPECT_NE(Log().find("Close called from inside an operation of the same connection"), std::string::npos) << Log();
    EXPECT_NE(m_db.Handle(), nullptr);
    EXPECT_TRUE(m_db.Exec("select 1"));

    // A Backup progress callback is such an operation too.
    bool opened_inside = true;
    ASSERT_TRUE(m_db.Backup(m_folder.File("copy.db"), [&](int, int) {
        opened_inside = m_db.Open("", false, "", false, true, SqliteLibraryPath());
    }));
    EXPECT_FALSE(opened_inside);
    EXPECT_TRUE(m_db.TableExists("big"));
    s_pace.db = nullptr;
}

}  // namespace
