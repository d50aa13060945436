// Waiting for a lock another connection holds. SQLite does not queue its
// writers: whoever tries first after a commit gets the lock. Its own time-out
// handler sleeps longer and longer (up to 100 ms a try), so that a writer who
// has waited long tries seldom and loses to newcomers again and again. This
// handler tries in short steps, and the longer it has waited the more often,
// so that the writers waiting take the lock roughly in the order they came.
#pragma once

struct sqlite3;

namespace cv::db {

// Sets the handler on the connection: it gives up (the statement fails with
// "database is locked") after timeoutMs, never when timeoutMs is not
// positive.
void setBusyWait(sqlite3* db, int timeoutMs);

// The time, in milliseconds, that the calling thread spent waiting for locks
// since it last asked.
double takeLockWaitMs();

} // namespace cv::db
