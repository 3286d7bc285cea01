#pragma once
// SqliteTransaction: one transaction on a connection that rolls back when it goes out of scope unless
// Commit succeeded, so an early return never leaves a transaction open (a later COMMIT would take in
// the half-done writes). BEGIN and COMMIT report their failure with SQLite's message.
// Threads: the thread that made it, which is the connection's only writer meanwhile.

#include <string>

#include "library/SqliteDatabase.h"

class SqliteTransaction {
  public:
    explicit SqliteTransaction(SqliteDatabase& database) : m_database(database) {}
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // BEGIN; false with SQLite's message (a transaction already open included).
    [[nodiscard]] bool Begin(std::string& error);
    // COMMIT. A COMMIT that SQLite refuses (busy) is retried once the busy time-out has passed;
    // when it still fails the transaction is rolled back, and false comes back with the message.
    [[nodiscard]] bool Commit(std::string& error);
    // Rolls back an open transaction (nothing when none is open).
    void Rollback();

  private:
    SqliteDatabase& m_database;
    bool m_open = false;
};
