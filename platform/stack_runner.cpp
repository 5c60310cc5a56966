/*
 * Starts a joinable thread whose entry function catches any exception into a Task on the caller's
 * stack, then joins it and rethrows.
 */
#include "platform/stack_runner.h"

#include <pthread.h>

#include <exception>

namespace zt::platform {

namespace {

struct Task {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* runTask(void* argument) {
  Task* task = static_cast<Task*>(argument);
  try {
    (*task->work)();
  } catch (...) {
    // An exception leaving a thread's entry function would end the process, so it travels back in
    // the task.
    task->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void runWithStack(std::size_t stackBytes, const std::function<void()>& work) {
  Task task{&work, nullptr};
  pthread_attr_t attributes;
  bool started = false;
  pthread_t thread{};
  if (pthread_attr_init(&attributes) == 0) {
    if (pthread_attr_setstacksize(&attributes, stackBytes) == 0) {
      started = pthread_create(&thread, &attributes, &runTask, &task) == 0;
    }
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    work();
    return;
  }
  // The thread uses task, which lives in this frame, so nothing may return before the join.
  pthread_join(thread, nullptr);
  if (task.failure) std::rethrow_exception(task.failure);
}

}  // namespace zt::platform
