/*
 * Reads and changes the song rows of group tables in SongDatabase. Reads go through
 * SelectGroupTableRows, which yields an empty statement for anything that is not a group table.
 * Writes first check the name with RefuseTable and bind the values as parameters.
 */
#include "library/GroupSongRows.h"

#include "library/GroupTableName.h"
#include "platform/kernel/Log.h"

namespace {

// Each field is read by its column position from the GroupSongColumn enum, so the row must come
// from a statement whose columns follow the group table's order, such as select *.
SongEntry ReadSongRow(SqliteDatabase& db, SqliteDatabase::Statement row, std::string_view table) {
    SongEntry song;
    song.id = db.ColumnInt(row, kGroupSongId);
    song.table = std::string(table);
    song.title = db.ColumnText(row, kGroupSongTitle);
    song.gs = db.ColumnText(row, kGroupSongSinger);
    song.time = db.ColumnText(row, kGroupSongTime);
    song.path = db.ColumnText(row, kGroupSongPath);
    song.vid = db.ColumnText(row, kGroupSongId3v2);
    song.pj = db.ColumnInt(row, kGroupSongRating);
    song.cs = db.ColumnInt(row, kGroupSongPlayCount);
    song.eq = db.ColumnInt(row, kGroupSongEq);
    song.zj = db.ColumnText(row, kGroupSongAlbum);
    song.wz = db.ColumnInt(row, kGroupSongIsWebAddress);
    song.cw = db.ColumnInt(row, kGroupSongFaulty);
    song.jl = db.ColumnText(row, kGroupSongLastPlayed);
    song.year = db.ColumnText(row, kGroupSongYear);
    song.genre = db.ColumnText(row, kGroupSongGenre);
    return song;
}

// Returns true when the name is refused, after setting error, so callers write if
// (RefuseTable(...)) return false.
bool RefuseTable(std::string_view table, std::string& error) {
    if (orvo::library::IsGroupTableName(table)) return false;
    error = "not a group table";
    return true;
}

}  // namespace

void ForEachGroupSong(std::string_view table, const std::function<void(SongEntry song)>& visit) {
    ScopedStatement rows = SelectGroupTableRows(table);
    while (SongDatabase.Step(rows.get())) visit(ReadSongRow(SongDatabase, rows.get(), table));
}

std::vector<GroupSongRef> ReadGroupSongRefs(std::string_view table) {
    std::vector<GroupSongRef> refs;
    ScopedStatement rows = SelectGroupTableRows(table);
    while (SongDatabase.Step(rows.get())) {
        refs.push_back(GroupSongRef{SongDatabase.ColumnInt(rows.get(), kGroupSongRating),
                                    SongDatabase.ColumnText(rows.get(), kGroupSongPath),
                                    SongDatabase.ColumnInt(rows.get(), kGroupSongId)});
    }
    return refs;
}

bool UpdateGroupSong(std::string_view table, GroupSongColumn column, const std::string& value, std::int32_t id,
                     std::string& error) {
    if (RefuseTable(table, error)) return false;
    // Only positions 1 to 14 pass: ID is excluded, and kGroupSongColumnCount or more would index
    // past the 15 column definitions.
    if (column <= kGroupSongId || column >= kGroupSongColumnCount) {
        error = "not a song column";
        return false;
    }
    // The column's name is the program's own: written into the SQL as it stands.
    const std::string sql = "UPDATE " + orvo::library::QuoteIdentifier(table) + " SET " +
                            GroupSongTableColumns()[column].name + "=?1 WHERE ID=?2";
    // ?1 binds the value and ?2 the id as its decimal text, so 42 becomes "42".
    return SongDatabase.ExecWithParams(sql, {value, std::to_string(id)}, &error);
}

bool DeleteGroupSong(std::string_view table, std::int32_t id, std::string& error) {
    if (RefuseTable(table, error)) return false;
    // The row is matched by rowid, with the id bound as its decimal text.
    return SongDatabase.ExecWithParams("delete from " + orvo::library::QuoteIdentifier(table) + " where rowid=?1",
                                       {std::to_string(id)}, &error);
}
