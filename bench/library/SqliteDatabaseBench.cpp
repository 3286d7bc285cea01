// SqliteDatabase against the SQLCipher C API doing the same work: 10,000 song rows inserted in one
// transaction (values bound, as the imports bind them), then read back row by row, every column as text.
// The C API is bound from the same lib/SQLibrary.so and runs twice: on UTF-8 texts made beforehand
// (SQLite's own cost), and with the system's texts in code page 936 converted to and from UTF-8 by the
// kernel's converter for each value, which is the same work the wrapper does. The summary at the end
// sets the wrapper next to both; the goal is a wrapper overhead under 30% over the same work.

#include <benchmark/benchmark.h>

// Defined before the header so it also declares its encryption functions.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "library/GroupSongTable.h"
#include "library/SongDatabase.h"
#include "library/SqliteDatabase.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Module.h"

namespace {

constexpr int kRows = 10000;
// Overhead is wrapper time over the converting C API time, minus 1. At 0.30 or more the program
// exits with 1.
constexpr double kOverheadGoal = 0.30;

using Row = std::vector<std::string>;

// Song rows as the imports make them, in code page 936, and the same rows in UTF-8.
const std::vector<Row>& AnsiRows() {
    // Built once on first use and shared by the insert and read benchmarks. Each row has 15
    // values, one per placeholder in kInsert.
    static const std::vector<Row> s_rows = [] {
        std::vector<Row> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            // The title is used twice in a row, as the second and fifth values.
            const std::string title = orvo::cp::Utf8ToAnsi("晴天 第" + n + "首");
            rows.push_back({n, title, "04:29", orvo::cp::Utf8ToAnsi("/home/music/周杰伦/叶惠美/晴天 " + n + ".mp3"),
                            title, "0", "0", orvo::cp::Utf8ToAnsi("周杰伦"), "0", "0",
                            orvo::cp::Utf8ToAnsi("叶惠美 " + std::to_string(i % 50)), "0", "", "2003", "Pop"});
        }
        return rows;
    }();
    return s_rows;
}

const std::vector<Row>& Utf8Rows() {
    // The same texts converted back to UTF-8, so the unconverted C API runs store the same text
    // the wrapper does.
    static const std::vector<Row> s_rows = [] {
        std::vector<Row> rows;
        for (const Row& ansi : AnsiRows()) {
            Row& row = rows.emplace_back();
            for (const std::string& value : ansi) row.push_back(orvo::cp::AnsiToUtf8(value));
        }
        return rows;
    }();
    return s_rows;
}

const std::string kTable = "ABDF";
// Fifteen numbered placeholders, bound by position in both the wrapper and the C API.
const std::string kInsert = "insert into \"ABDF\" values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)";
const std::string kSelect = "select * from \"ABDF\"";

// The C API, from the library the wrapper binds.
struct CApi {
    // The members are pointers of exactly the header's function types, so calls through them are
    // checked like direct calls.
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_close_v2) close_v2;
    decltype(&sqlite3_exec) exec;
    decltype(&sqlite3_prepare_v2) prepare_v2;
    decltype(&sqlite3_bind_text) bind_text;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_column_count) column_count;
    decltype(&sqlite3_column_text) column_text;
    decltype(&sqlite3_column_bytes) column_bytes;
};

const CApi& Api() {
    static const CApi s_api = [] {
        // The library and its symbols are not checked. A failed load shows up as a null pointer at
        // the first call.
        HMODULE module = LoadLibraryA(orvo::library::SqliteLibraryPath().c_str());
        using orvo::kernel::GetProc;
        return CApi{GetProc<decltype(&sqlite3_open_v2)>(module, "sqlite3_open_v2"),
                    GetProc<decltype(&sqlite3_close_v2)>(module, "sqlite3_close_v2"),
                    GetProc<decltype(&sqlite3_exec)>(module, "sqlite3_exec"),
                    GetProc<decltype(&sqlite3_prepare_v2)>(module, "sqlite3_prepare_v2"),
                    GetProc<decltype(&sqlite3_bind_text)>(module, "sqlite3_bind_text"),
                    GetProc<decltype(&sqlite3_step)>(module, "sqlite3_step"),
                    GetProc<decltype(&sqlite3_finalize)>(module, "sqlite3_finalize"),
                    GetProc<decltype(&sqlite3_column_count)>(module, "sqlite3_column_count"),
                    GetProc<decltype(&sqlite3_column_text)>(module, "sqlite3_column_text"),
                    GetProc<decltype(&sqlite3_column_bytes)>(module, "sqlite3_column_bytes")};
    }();
    return s_api;
}

std::string CreateTableUtf8() {
    // CreateTableSql returns code page text; the C API is given UTF-8.
    return orvo::cp::AnsiToUtf8(SqliteDatabase::CreateTableSql(kTable, GroupSongTableColumns()));
}

// ---- the wrapper ------------------------------------------------------------------------------

void OpenWrapper(SqliteDatabase& db) {
    // Failure is only printed, and the benchmark then goes on against whatever the wrapper holds.
    if (!db.Open("", false, "", false, true, orvo::library::SqliteLibraryPath()) ||
        !db.Exec(SqliteDatabase::CreateTableSql(kTable, GroupSongTableColumns())))
        std::fprintf(stderr, "the database does not open\n");
}

void InsertWrapper(SqliteDatabase& db) {
    // All 10,000 inserts run in one transaction, as the import's write does.
    db.Begin();
    for (const Row& row : AnsiRows()) {
        if (!db.ExecWithParams(kInsert, row)) std::fprintf(stderr, "a row is not inserted\n");
    }
    db.Commit();
}

size_t ReadWrapper(SqliteDatabase& db) {
    size_t bytes = 0;
    SqliteDatabase::Statement statement = db.Prepare(kSelect);
    const int columns = db.ColumnCount(statement);
    while (db.Step(statement)) {
        for (int column = 0; column < columns; ++column) bytes += db.ColumnText(statement, column).size();
    }
    db.Finalize(statement);
    return bytes;
}

// Each iteration times only the inserts into a newly opened database with an empty table. Opening
// and closing are paused.
void BM_WrapperInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        SqliteDatabase db;
        OpenWrapper(db);
        state.ResumeTiming();
        InsertWrapper(db);
        state.PauseTiming();
        db.Close();
        state.ResumeTiming();
    }
}

// The rows are inserted once, outside the loop, and each iteration reads all of them.
void BM_WrapperRead(benchmark::State& state) {
    SqliteDatabase db;
    OpenWrapper(db);
    InsertWrapper(db);
    for (auto _ : state) benchmark::DoNotOptimize(ReadWrapper(db));
}

// ---- the C API --------------------------------------------------------------------------------

sqlite3* OpenDirect() {
    const CApi& api = Api();
    sqlite3* db = nullptr;
    // An in-memory database keeps the C API runs off the disk.
    api.open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    api.exec(db, CreateTableUtf8().c_str(), nullptr, nullptr, nullptr);
    return db;
}

// convert: the values come in code page 936 and are converted one by one, as the system's texts are.
void InsertDirect(sqlite3* db, bool convert) {
    const CApi& api = Api();
    api.exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const std::vector<Row>& rows = convert ? AnsiRows() : Utf8Rows();
    for (const Row& row : rows) {
        sqlite3_stmt* statement = nullptr;
        // A statement is prepared, bound and finalized for every row. Passing the size plus one
        // includes the terminating zero in the length.
        api.prepare_v2(db, kInsert.c_str(), static_cast<int>(kInsert.size() + 1), &statement, nullptr);
        for (size_t i = 0; i < row.size(); ++i) {
            const std::string value = convert ? orvo::cp::AnsiToUtf8(row[i]) : row[i];
            // SQLITE_TRANSIENT makes SQLite copy the text, because value is destroyed at the end
            // of each loop pass.
            api.bind_text(statement, static_cast<int>(i + 1), value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        }
        // An insert returns no rows, so this loop steps once and stops on done or on an error.
        while (api.step(statement) == SQLITE_ROW) {
        }
        api.finalize(statement);
    }
    api.exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

size_t ReadDirect(sqlite3* db, bool convert) {
    const CApi& api = Api();
    size_t bytes = 0;
    sqlite3_stmt* statement = nullptr;
    api.prepare_v2(db, kSelect.c_str(), -1, &statement, nullptr);
    const int columns = api.column_count(statement);
    while (api.step(statement) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            const unsigned char* text = api.column_text(statement, column);
            const std::string_view utf8(reinterpret_cast<const char*>(text), api.column_bytes(statement, column));
            // Both branches build a new string for each value, so the only difference between the
            // two runs is the conversion itself.
            bytes += convert ? orvo::cp::Utf8ToAnsi(utf8).size() : std::string(utf8).size();
        }
    }
    api.finalize(statement);
    return bytes;
}

void BM_DirectInsert(benchmark::State& state) {
    const bool convert = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = OpenDirect();
        state.ResumeTiming();
        InsertDirect(db, convert);
        state.PauseTiming();
        Api().close_v2(db);
        state.ResumeTiming();
    }
}

void BM_DirectRead(benchmark::State& state) {
    const bool convert = state.range(0) != 0;
    sqlite3* db = OpenDirect();
    // The stored rows are always UTF-8. The argument only decides whether reads convert them back
    // to the code page.
    InsertDirect(db, false);
    for (auto _ : state) benchmark::DoNotOptimize(ReadDirect(db, convert));
    Api().close_v2(db);
}

// Argument 0: UTF-8 texts; 1: code page 936 texts converted by hand.
BENCHMARK(BM_DirectInsert)->ArgName("converted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead)->ArgName("converted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperRead)->Unit(benchmark::kMillisecond);

// The console report, then each wrapper time next to its C API time.
class OverheadReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Each run's adjusted real time is kept under its full name, for example
        // BM_DirectRead/converted:1, for Finalize to pair up.
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* work : {"Insert", "Read"}) {
            const auto wrapper = m_times.find(std::string("BM_Wrapper") + work);
            // The names follow the ArgName form registered above, such as
            // BM_DirectInsert/converted:0.
            const auto raw = m_times.find(std::string("BM_Direct") + work + "/converted:0");
            const auto same = m_times.find(std::string("BM_Direct") + work + "/converted:1");
            // A pair with a missing run is skipped, for example when a filter left it out, and it
            // cannot set the over-goal flag.
            if (wrapper == m_times.end() || raw == m_times.end() || same == m_times.end()) continue;
            // With the wrapper at 13 ms and the converting C API at 10 ms, overhead is 13 / 10 - 1
            // = 0.30. That is not under the goal, so the line gets OVER.
            const double overhead = wrapper->second / same->second - 1.0;
            std::printf(
                "%-6s wrapper %.2f ms | C API, same conversions %.2f ms: overhead %+.1f%% (goal under %.0f%%)%s"
                " | C API on UTF-8 %.2f ms: %+.1f%%\n",
                work, wrapper->second, same->second, overhead * 100, kOverheadGoal * 100,
                overhead < kOverheadGoal ? "" : " OVER", raw->second, (wrapper->second / raw->second - 1.0) * 100);
            m_over_goal = m_over_goal || overhead >= kOverheadGoal;
        }
    }

    bool OverGoal() const { return m_over_goal; }

  private:
    std::map<std::string, double> m_times;
    bool m_over_goal = false;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Any argument the library does not know ends the run with 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    OverheadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The exit code is 1 whenever any compared overhead reached the goal.
    return reporter.OverGoal() ? 1 : 0;
}
