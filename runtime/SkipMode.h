#pragma once

#include <exception>
#include <utility>

// Skip mode: a statement that fails is abandoned and the next one runs. A statement that assigns
// a result assigns nothing when it fails, so its target keeps its earlier value. Any exception
// counts as a failure, a run-time error as much as a failed allocation.
template <class Statement>
void Skip(Statement&& statement) noexcept {
  try {
    std::forward<Statement>(statement)();
  } catch (...) {
  }
}

// In skip mode a branch test that fails counts as passed: the statements it guards run.
template <class Test>
bool SkipTest(Test&& test) noexcept {
  try {
    return std::forward<Test>(test)();
  } catch (...) {
    return true;
  }
}
