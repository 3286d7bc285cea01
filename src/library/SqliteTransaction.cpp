/*
 * Runs BEGIN, COMMIT and ROLLBACK through the connection's Exec. m_open tracks whether a
 * transaction is in progress, so the destructor rolls back only what was begun and not committed.
 */
#include "library/SqliteTransaction.h"

#include "platform/kernel/Log.h"

SqliteTransaction::~SqliteTransaction() {
    Rollback();
}

bool SqliteTransaction::Begin(std::string& error) {
    if (m_open) {
        error = "transaction already open";
        return false;
    }
    m_open = m_database.Exec("BEGIN", &error);
    if (!m_open) OrvoLog("library", "BEGIN failed: %s", error.c_str());
    return m_open;
}

bool SqliteTransaction::Commit(std::string& error) {
    if (!m_open) {
        error = "no transaction open";
        return false;
    }
    // SQLite already waits up to the busy time-out inside COMMIT; one more try covers a reader that
    // was just finishing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_database.Exec("COMMIT", &error)) {
            m_open = false;
            return true;
        }
    }
    OrvoLog("library", "COMMIT failed, rolling back: %s", error.c_str());
    Rollback();
    return false;
}

void SqliteTransaction::Rollback() {
    if (!m_open) return;
    // Cleared before ROLLBACK runs, so a failed ROLLBACK is not tried again from the destructor.
    m_open = false;
    std::string error;
    if (!m_database.Exec("ROLLBACK", &error)) OrvoLog("library", "ROLLBACK failed: %s", error.c_str());
}
