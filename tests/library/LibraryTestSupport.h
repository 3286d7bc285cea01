#pragma once
// Shared pieces of the library tests: the SQLite library of the build tree, code page 936 texts written
// in UTF-8, and a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "library/SqliteDatabase.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

namespace orvo::test {

// The build tree lays out bin/lib/SQLibrary.so as the installation does.
inline std::string SqliteLibraryPath() {
    orvo::path::SetProgramFolder(ORVO_BINARY_DIR "/bin");
    return orvo::path::ProgramFolder() + "\\lib\\SQLibrary.dll";
}

// Test texts are written in UTF-8; the system holds them in code page 936.
inline std::string Gbk(const char* utf8) {
    return orvo::cp::Utf8ToAnsi(utf8);
}

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-library-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An open in-memory database.
class MemoryDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_db.Open("", false, "", false, true, SqliteLibraryPath())); }

    // The single value of a one-row query, as text.
    std::string Value(const std::string& sql) {
        ScopedStatement statement(m_db, m_db.Prepare(sql));
        return m_db.Step(statement.get()) ? m_db.ColumnText(statement.get(), 0) : "<no row>";
    }

    SqliteDatabase m_db;
};

}  // namespace orvo::test
