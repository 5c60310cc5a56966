/*
 * Stops long-running statements from inside SQLite by testing a deadline and a cancel flag in a
 * progress callback.
 */
#include "sqlite_diff/query_budget.h"

namespace zt::sqlite {

namespace {

// Virtual-machine steps between two looks at the clock: cheap, and well under a millisecond.
constexpr int kStepsPerCheck = 1000;

}  // namespace

QueryBudget::QueryBudget(const SqliteConnection& connection, std::chrono::milliseconds budget,
                         const std::atomic<bool>* cancelFlag)
    : handle(connection.get()), length(budget), cancel(cancelFlag), deadline(std::chrono::steady_clock::now() + budget) {
  if (handle) sqlite3_progress_handler(handle, kStepsPerCheck, &QueryBudget::check, this);
}

QueryBudget::~QueryBudget() {
  // The handler holds a pointer to this object, so it must be gone before the object is.
  if (handle) sqlite3_progress_handler(handle, 0, nullptr, nullptr);
}

// A raised cancel flag is not cleared here, so statements after a restart are still interrupted.
void QueryBudget::restart() {
  deadline = std::chrono::steady_clock::now() + length;
  interrupted = false;
}

int QueryBudget::check(void* argument) {
  auto* budget = static_cast<QueryBudget*>(argument);
  if ((budget->cancel && budget->cancel->load(std::memory_order_relaxed)) ||
      std::chrono::steady_clock::now() >= budget->deadline) {
    budget->interrupted = true;
    // A nonzero return makes SQLite abort the running statement with SQLITE_INTERRUPT.
    return 1;
  }
  return 0;
}

}  // namespace zt::sqlite
