#pragma once
// The two ways of holding SqliteDatabase's lock. Included by the SqliteDatabase sources only.
//
// A thread's uses of the objects it is inside are chained on its stack, innermost first, so that a
// nested call (an SQL function of our own reading its values inside Step, a Backup progress callback)
// neither locks again (a shared_mutex taken twice by one thread is undefined, and waits for ever
// behind a waiting Close) nor asks for the lock alone while it holds it shared.

#include "library/SqliteDatabase.h"

// Held by every operation for its length: the lock shared, unless this thread already holds a use of
// the same object further out.
class SqliteDatabase::SharedUse {
  public:
    explicit SharedUse(const SqliteDatabase& database);
    ~SharedUse();
    SharedUse(const SharedUse&) = delete;
    SharedUse& operator=(const SharedUse&) = delete;

    // True when this use took the lock (no use of the same object further out on this thread).
    bool Outermost() const { return m_locked; }
    // True while the calling thread is inside an operation of database.
    static bool HeldByThisThread(const SqliteDatabase& database);

  private:
    const SqliteDatabase& m_database;
    // The innermost use of the calling thread; nullptr outside every operation.
    static thread_local const SharedUse* s_innermost;

    const SharedUse* m_outer;  // the thread's next use further out; nullptr for none
    bool m_locked;
};

// Held by Open, AdoptHandle, Close, Rekey and the destructor: the lock alone, once every call in
// progress on other threads has returned. Not held when this thread is inside an operation of the
// same object (it would wait for itself): the caller fails, and the log says so.
class SqliteDatabase::SoleUse {
  public:
    SoleUse(SqliteDatabase& database, const char* operation);
    ~SoleUse();
    SoleUse(const SoleUse&) = delete;
    SoleUse& operator=(const SoleUse&) = delete;

    bool Held() const { return m_locked; }

  private:
    SqliteDatabase& m_database;
    bool m_locked;
};
