/*
 * Defines the fifteen-column layout of a group table and the create, rename, drop, select and list
 * operations on SongDatabase. SelectGroupTableRows is the gate that readers share: it checks the
 * name with IsGroupTableName and checks the column count. ListGroupTables reuses it to filter the
 * database's tables.
 */
#include "library/GroupSongTable.h"

#include <vector>

#include "library/GroupTableName.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"

namespace {

std::vector<ColumnDef> MakeColumns() {
    // Names written in UTF-8 here; the interface's texts are code page 936.
    const auto text = [](const char* utf8_name) {
        return ColumnDef{orvo::cp::Utf8ToAnsi(utf8_name), SqliteColumnType::VarChar, 50, 0, ""};
    };
    const auto number = [](const char* utf8_name, SqliteColumnType type) {
        return ColumnDef{orvo::cp::Utf8ToAnsi(utf8_name), type, 0, 0, ""};
    };
    // This order is the column order of every table made, and it must match the GroupSongColumn
    // positions, since readers index by position.
    return {
        ColumnDef{"ID", SqliteColumnType::Integer, 0, kColumnPrimaryKey | kColumnAutoIncrement, ""},
        text("歌曲名称"),
        text("歌曲时间"),
        text("歌曲路径"),
        text("ID3V2"),
        number("评级", SqliteColumnType::Integer),
        number("播放次数", SqliteColumnType::BigInt),
        text("歌手"),
        number("是否网址", SqliteColumnType::Integer),
        number("EQ", SqliteColumnType::Integer),
        text("专辑"),
        number("是否错误", SqliteColumnType::Integer),
        text("播放最后记录"),
        text("年份"),
        text("流派"),
    };
}

}  // namespace

std::span<const ColumnDef> GroupSongTableColumns() {
    // Built once on the first call as a function-local static, so the span stays valid for the
    // rest of the program.
    static const std::vector<ColumnDef> s_columns = MakeColumns();
    return s_columns;
}

bool CreateGroupTable(std::string_view table, std::string& error) {
    if (!orvo::library::IsGroupTableName(table)) {
        error = "not a group table name";
        return false;
    }
    return SongDatabase.CreateTable(table, GroupSongTableColumns(), &error);
}

bool RenameGroupTable(std::string_view table, std::string_view new_table, std::string& error) {
    return SongDatabase.RenameTable(table, new_table, &error);
}

bool DropGroupTable(std::string_view table, std::string& error) {
    return SongDatabase.DropTable(table, &error);
}

ScopedStatement SelectGroupTableRows(std::string_view table) {
    if (!orvo::library::IsGroupTableName(table)) {
        // An empty name is refused without a log line.
        if (!table.empty()) OrvoLog("library", "a table the group-name cipher did not make is not a group");
        return ScopedStatement(SongDatabase, nullptr);
    }
    ScopedStatement rows(SongDatabase, SongDatabase.Prepare("select * from " + orvo::library::QuoteIdentifier(table)));
    if (!rows) {
        OrvoLog("library", "cannot read a group table: %s", SongDatabase.ErrorMessage().c_str());
        return rows;
    }
    // More than 15 columns still passes; fewer would make positional reads go past the row.
    if (SongDatabase.ColumnCount(rows.get()) < kGroupSongColumnCount) {
        OrvoLog("library", "a table with %d columns is not a group", SongDatabase.ColumnCount(rows.get()));
        return ScopedStatement(SongDatabase, nullptr);
    }
    return rows;
}

std::vector<std::string> ListGroupTables() {
    std::vector<std::string> names;
    {
        // The block ends the listing statement before any name is probed below.
        ScopedStatement list(SongDatabase, SongDatabase.ListTables());
        while (SongDatabase.Step(list.get())) names.push_back(SongDatabase.ColumnText(list.get(), 0));
    }
    // Each probe prepares a statement and drops it at once; a name that fails logs its reason
    // once.
    std::erase_if(names, [](const std::string& table) { return !SelectGroupTableRows(table); });
    return names;
}
