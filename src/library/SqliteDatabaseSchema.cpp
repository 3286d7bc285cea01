// The schema statements of SqliteDatabase: the texts it builds and the operations that run them.
// Identifiers given to a builder (tables, indexes, views, triggers, aliases) are double-quoted, so a
// name can never change what the statement does, and names that are SQL keywords ("DROP", "WHEN")
// still work; values (table names compared in sqlite_master, file names) are bound parameters.
#include "library/SqliteDatabase.h"

#include "library/SqliteApi.h"

using orvo::library::QuoteIdentifier;
using namespace orvo::library::sqlite;

namespace {

// Builds "name Type" and adds "(size)" when size is non-zero and either size_for_any_type is set
// or the type is VarChar. For {bitrate, Integer, 4} this gives "bitrate Integer(4)" when the flag
// is set and "bitrate Integer" when it is not. {title, VarChar, 255} gives "title VarChar(255)"
// either way.
std::string ColumnTypeAndSize(const ColumnDef& column, bool size_for_any_type) {
    std::string text = column.name + " " + SqliteDatabase::TypeName(column.type);
    if (column.size != 0 && (size_for_any_type || column.type == SqliteColumnType::VarChar)) {
        text += "(" + std::to_string(column.size) + ")";
    }
    return text;
}

}  // namespace

// ---- listing ----------------------------------------------------------------------------------

SqliteDatabase::Statement SqliteDatabase::PrepareWithText(std::string_view sql, std::string_view text) {
    // A failed Prepare passes its null statement straight back.
    Statement statement = Prepare(sql);
    // On a bind failure the statement is finalized here, so the caller gets null and has nothing
    // to release.
    if (statement && !BindText(statement, 1, text)) {
        Finalize(statement);
        return nullptr;
    }
    return statement;
}

SqliteDatabase::Statement SqliteDatabase::ListTables() {
    // sqlite_sequence is SQLite's own bookkeeping table for AUTOINCREMENT columns, so it is left
    // out of the listing.
    return Prepare("select tbl_name,sql from sqlite_master where type='table' and tbl_name<>'sqlite_sequence'");
}

SqliteDatabase::Statement SqliteDatabase::ListIndexes(std::string_view table) {
    // The table name is bound to ?1 rather than spliced into the text, and rows come back as
    // (index name, its SQL).
    return PrepareWithText("select name,sql from sqlite_master where type='index' and tbl_name=?1", table);
}

SqliteDatabase::Statement SqliteDatabase::ListViews() {
    return Prepare("select name,sql from sqlite_master where type='view'");
}

SqliteDatabase::Statement SqliteDatabase::ListTriggers(std::string_view table) {
    return PrepareWithText("select name,sql from sqlite_master where type='trigger' and tbl_name=?1", table);
}

bool SqliteDatabase::TableExists(std::string_view table) {
    const ScopedStatement statement(
        *this, PrepareWithText("select count(*) from sqlite_master where type='table' and tbl_name=?1", table));
    // count(*) always yields one row, so the answer is true only when that count is non-zero.
    return Step(statement.get()) && ColumnInt(statement.get(), 0) != 0;
}

// ---- texts ------------------------------------------------------------------------------------

std::string SqliteDatabase::TypeName(SqliteColumnType type) {
    switch (type) {
        case SqliteColumnType::Byte:
            return "Byte";
        case SqliteColumnType::Smallint:
            return "Smallint";
        case SqliteColumnType::Integer:
            return "Integer";
        case SqliteColumnType::BigInt:
            return "BigInt";
        case SqliteColumnType::Decimal:
            return "Decimal";
        case SqliteColumnType::Double:
            return "Double";
        case SqliteColumnType::Bit:
            return "Bit";
        case SqliteColumnType::DateTime:
            return "DateTime";
        case SqliteColumnType::VarChar:
            return "VarChar";
        case SqliteColumnType::Blob:
            return "Blob";
        case SqliteColumnType::Text:
            return "Text";
        default:
            // A value outside the listed types gives an empty name, and the column text then has
            // no type after its name.
            return {};
    }
}

std::string SqliteDatabase::ConstraintText(int32_t attributes) {
    std::string text;
    // Every flag after the first starts with a space, so the flags join. PrimaryKey|AutoIncrement
    // gives "Primary Key AutoIncrement", while NotNull alone gives " Not Null" with a leading
    // space.
    if (attributes & kColumnPrimaryKey) text += "Primary Key";
    if (attributes & kColumnAutoIncrement) text += " AutoIncrement";
    if (attributes & kColumnNotNull) text += " Not Null";
    return text;
}

std::string SqliteDatabase::CreateTableSql(std::string_view table, std::span<const ColumnDef> columns) {
    std::string sql = "create table " + QuoteIdentifier(table);
    // With no columns the text stops after the name, with no parentheses.
    if (columns.empty()) return sql;
    sql += " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& column = columns[i];
        if (i > 0) sql += ",";
        // Sizes are written for every type here, unlike AddColumnSql.
        sql += ColumnTypeAndSize(column, true);
        if (column.attributes != 0) sql += " " + ConstraintText(column.attributes);
        // default_value goes in as it stands, after the keyword Default.
        if (!column.default_value.empty()) sql += " Default " + column.default_value;
    }
    sql += ")";
    return sql;
}

std::string SqliteDatabase::DeleteAllSql(std::string_view table) {
    return "delete from " + QuoteIdentifier(table);
}

std::string SqliteDatabase::DropTableSql(std::string_view table) {
    return "drop table if exists " + QuoteIdentifier(table);
}

std::string SqliteDatabase::RenameTableSql(std::string_view old_name, std::string_view new_name) {
    return "alter table " + QuoteIdentifier(old_name) + " rename to " + QuoteIdentifier(new_name);
}

std::string SqliteDatabase::AddColumnSql(std::string_view table, const ColumnDef& column) {
    std::string sql = "alter table " + QuoteIdentifier(table) + " add column " + ColumnTypeAndSize(column, false);
    if (column.attributes != 0) {
        sql += " " + ConstraintText(column.attributes);
        // The default is appended only when some attribute is set and kColumnHasDefault is among
        // them. It goes in as it stands, with no keyword added.
        if (column.attributes & kColumnHasDefault) sql += " " + column.default_value;
    }
    return sql;
}

std::string SqliteDatabase::CreateIndexSql(std::string_view index, std::string_view table, std::string_view columns) {
    // "if not exists" lets the same index be created again without an error. The column list is
    // inserted as given, so it can carry ordering or expressions.
    return "create index if not exists " + QuoteIdentifier(index) + " on " + QuoteIdentifier(table) + "(" +
           std::string(columns) + ")";
}

std::string SqliteDatabase::DropIndexSql(std::string_view index) {
    // "if exists" makes dropping an absent index succeed, unlike DropViewSql and DropTriggerSql,
    // whose Exec fails when the object is absent.
    return "drop index if exists " + QuoteIdentifier(index);
}

std::string SqliteDatabase::CreateViewSql(std::string_view name, std::string_view select, bool temporary) {
    return std::string("CREATE ") + (temporary ? "TEMPORARY " : "") + "VIEW " + QuoteIdentifier(name) + " AS " +
           std::string(select);
}

std::string SqliteDatabase::DropViewSql(std::string_view name) {
    return "DROP VIEW " + QuoteIdentifier(name);
}

std::string SqliteDatabase::CreateTriggerSql(std::string_view table, std::string_view name, std::string_view body,
                                             int event, std::string_view columns, int timing, bool temporary) {
    std::string sql =
        std::string("CREATE ") + (temporary ? "TEMPORARY " : "") + "TRIGGER " + QuoteIdentifier(name) + " ";
    // Timing 1 writes BEFORE and 2 writes AFTER; any other value writes no timing word.
    if (timing == 1) sql += "BEFORE ";
    if (timing == 2) sql += "AFTER ";
    switch (event) {
        case 0:
            sql += "INSERT ";
            break;
        case 1:
            sql += "DELETE ";
            break;
        case 2:
            sql += "UPDATE ";
            break;
        case 3:
            // Event 3 names the columns whose update fires the trigger. For example, "AFTER UPDATE
            // OF title ON "songs"".
            sql += "UPDATE OF " + std::string(columns) + " ";
            break;
        default:
            break;
    }
    // The body is placed between BEGIN and END as it stands, so it carries its statements' own
    // semicolons.
    sql += "ON " + QuoteIdentifier(table) + " BEGIN " + std::string(body) + " END";
    return sql;
}

std::string SqliteDatabase::DropTriggerSql(std::string_view name) {
    return "DROP TRIGGER " + QuoteIdentifier(name);
}

// ---- operations -------------------------------------------------------------------------------

bool SqliteDatabase::CreateTable(std::string_view table, std::span<const ColumnDef> columns, std::string* error) {
    // Every operation below builds its text with the matching builder and runs it through Exec,
    // which fills `error` on failure.
    return Exec(CreateTableSql(table, columns), error);
}

bool SqliteDatabase::DeleteAll(std::string_view table, std::string* error) {
    return Exec(DeleteAllSql(table), error);
}

bool SqliteDatabase::DropTable(std::string_view table, std::string* error) {
    return Exec(DropTableSql(table), error);
}

bool SqliteDatabase::RenameTable(std::string_view old_name, std::string_view new_name, std::string* error) {
    return Exec(RenameTableSql(old_name, new_name), error);
}

bool SqliteDatabase::AddColumn(std::string_view table, const ColumnDef& column, std::string* error) {
    return Exec(AddColumnSql(table, column), error);
}

bool SqliteDatabase::CreateIndex(std::string_view index, std::string_view table, std::string_view columns,
                                 std::string* error) {
    return Exec(CreateIndexSql(index, table, columns), error);
}

bool SqliteDatabase::DropIndex(std::string_view index, std::string* error) {
    return Exec(DropIndexSql(index), error);
}

bool SqliteDatabase::CreateView(std::string_view name, std::string_view select, bool temporary, std::string* error) {
    return Exec(CreateViewSql(name, select, temporary), error);
}

bool SqliteDatabase::DropView(std::string_view name, std::string* error) {
    return Exec(DropViewSql(name), error);
}

bool SqliteDatabase::CreateTrigger(std::string_view table, std::string_view name, std::string_view body, int event,
                                   std::string_view columns, int timing, bool temporary, std::string* error) {
    return Exec(CreateTriggerSql(table, name, body, event, columns, timing, temporary), error);
}

bool SqliteDatabase::DropTrigger(std::string_view name, std::string* error) {
    return Exec(DropTriggerSql(name), error);
}

bool SqliteDatabase::Attach(std::string_view file, std::string_view alias, std::string* error) {
    // The file path goes in as bound parameter ?1 and the alias as a quoted identifier. Only the
    // statement text passes through ToUtf8 here.
    return RunWithParams(ToUtf8("Attach Database ?1 as " + QuoteIdentifier(alias)), {DatabasePath(file)}, error);
}

bool SqliteDatabase::Detach(std::string_view alias, std::string* error) {
    return Exec("Detach Database " + QuoteIdentifier(alias), error);
}
