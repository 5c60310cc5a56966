// A time budget for the statements of one connection: while a QueryBudget lives, SQLite's
// progress handler interrupts whatever runs on the connection once the budget is spent or
// the cancel flag is raised, so a view that never ends costs at most the budget. The
// connection is used on one thread; the cancel flag may be raised from any thread.
#pragma once

#include <atomic>
#include <chrono>

#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

class QueryBudget {
 public:
  // Installs the handler; `cancel` may be null. The connection must outlive the budget.
  QueryBudget(const SqliteConnection& connection, std::chrono::milliseconds budget, const std::atomic<bool>* cancel);
  ~QueryBudget();  // removes the handler
  QueryBudget(const QueryBudget&) = delete;
  QueryBudget& operator=(const QueryBudget&) = delete;

  // A fresh budget for the next object.
  void restart();
  // True when the handler interrupted a statement since the last restart.
  bool spent() const { return interrupted; }
  std::chrono::milliseconds budget() const { return length; }

 private:
  static int check(void* budget);

  sqlite3* handle;
  std::chrono::milliseconds length;
  const std::atomic<bool>* cancel;
  std::chrono::steady_clock::time_point deadline;
  bool interrupted = false;
};

}  // namespace zt::sqlite
