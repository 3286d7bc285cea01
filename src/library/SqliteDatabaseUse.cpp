/*
 * Keeps a per-thread chain of the SharedUse objects a thread is inside. A use nested in another
 * operation on the same database skips the shared lock. A SoleUse requested from inside one is
 * refused and logged, instead of waiting on itself.
 */
#include "library/SqliteDatabaseUse.h"

#include "platform/kernel/Log.h"

thread_local const SqliteDatabase::SharedUse* SqliteDatabase::SharedUse::s_innermost = nullptr;

SqliteDatabase::SharedUse::SharedUse(const SqliteDatabase& database)
    : m_database(database), m_outer(s_innermost), m_locked(!HeldByThisThread(database)) {
    if (m_locked) m_database.m_lock.lock_shared();
    s_innermost = this;
}

SqliteDatabase::SharedUse::~SharedUse() {
    // Uses end in the reverse order they began, so restoring m_outer removes exactly this use from
    // the chain.
    s_innermost = m_outer;
    if (m_locked) m_database.m_lock.unlock_shared();
}

bool SqliteDatabase::SharedUse::HeldByThisThread(const SqliteDatabase& database) {
    for (const SharedUse* use = s_innermost; use; use = use->m_outer) {
        if (&use->m_database == &database) return true;
    }
    return false;
}

SqliteDatabase::SoleUse::SoleUse(SqliteDatabase& database, const char* operation)
    : m_database(database), m_locked(!SharedUse::HeldByThisThread(database)) {
    if (m_locked) {
        m_database.m_lock.lock();
    } else {
        OrvoLog("db", "%s called from inside an operation of the same connection: refused", operation);
    }
}

SqliteDatabase::SoleUse::~SoleUse() {
    if (m_locked) m_database.m_lock.unlock();
}
