#include "linux/LinkTable.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "runtime/Uptime.h"

namespace {

constexpr uint32_t ERROR_INVALID_PARAMETER = 87;

}  // namespace

// What the table's thread and the reader's thread share. The reader's thread holds it too, so
// that a thread still held up in the kernel when the table goes can finish on its own.
struct LinkTable::Worker {
  enum class State { Idle, Asked, Reading, Answered };

  explicit Worker(LinkTableSources sources) : reader(std::move(sources)) {}

  void Run() {
    LinkSnapshot scratch;
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || state == State::Asked; });
      if (stop) return;
      state = State::Reading;
      lock.unlock();
      bool ok = reader.Read(scratch);
      lock.lock();
      std::swap(answer, scratch);
      succeeded = ok;
      state = State::Answered;
      changed.notify_all();
    }
  }

  LinkReader reader;  // of the reader's thread alone
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::Idle;
  bool stop = false;
  uint64_t askedAfter = 0;  // the table's fallbacks when the read was asked for
  bool succeeded = false;   // the answer is a table
  LinkSnapshot answer;
};

LinkTable::LinkTable(LinkTableSources sources) : sources_(std::move(sources)) {
  Start();
}

void LinkTable::Start() {
  owner_ = getpid();
  worker_ = std::make_shared<Worker>(sources_);
  thread_ = std::thread([worker = worker_] { worker->Run(); });
  pthread_setname_np(thread_.native_handle(), "wirewatch-links");  // for ps and gdb alone
}

// In a process forked since, the reader's thread stayed with the parent, which may have held
// the lock they share at the fork: the child leaves both alone for good, and starts its own.
void LinkTable::Restart() {
  new std::shared_ptr<Worker>(std::move(worker_));  // NOLINT: kept, never to be used
  new std::thread(std::move(thread_));              // NOLINT: a thread that is not here
  Start();
}

LinkTable::~LinkTable() {
  bool reading;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
    reading = worker_->state == Worker::State::Reading;
  }
  worker_->changed.notify_all();
  if (reading)
    thread_.detach();  // held up in the kernel: it ends by itself, or with the process
  else
    thread_.join();
}

uint32_t LinkTable::GetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t) {
  if (!pdwSize) return ERROR_INVALID_PARAMETER;
  if (!pIfTable || !pending_) {
    pending_ = Snapshot();
    if (!pending_) return IfTable::ERROR_NOT_SUPPORTED;
  }
  const auto size = static_cast<uint32_t>(snapshot_.table.size());
  if (!pIfTable || *pdwSize < size) {
    *pdwSize = size;
    return IfTable::ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(pIfTable, snapshot_.table.data(), size);
  *pdwSize = size;
  pending_ = false;
  return IfTable::NO_ERROR;
}

bool LinkTable::Snapshot() {
  if (getpid() != owner_) Restart();
  bool ok = false;
  if (FromReader(ok)) return ok;
  if (Fallback()) return true;
  // Nothing to show but what the reader will give: wait for it.
  std::unique_lock lock(worker_->mutex);
  worker_->changed.wait(lock, [&] { return worker_->state == Worker::State::Answered; });
  worker_->state = Worker::State::Idle;
  return Take(*worker_);
}

// The reader's answer to a read asked for since the latest fallback, if it comes before the
// deadline; `ok` is whether the reader could read the table at all.
bool LinkTable::FromReader(bool& ok) {
  using State = Worker::State;
  const auto deadline = std::chrono::steady_clock::now() + sources_.readDeadline;
  Worker& w = *worker_;
  std::unique_lock lock(w.mutex);
  for (;;) {
    if (w.state == State::Idle) {
      w.state = State::Asked;
      w.askedAfter = fallbacks_;
      w.changed.notify_all();
    }
    if (!w.changed.wait_until(lock, deadline, [&] { return w.state == State::Answered; }))
      return false;
    w.state = State::Idle;
    if (w.askedAfter == fallbacks_) break;  // else its counters may be older than the file's
  }
  ok = Take(w);
  return true;
}

bool LinkTable::Take(Worker& w) {
  if (!w.succeeded) return false;
  std::swap(snapshot_, w.answer);
  haveSnapshot_ = true;
  lastSource_ = Source::Reader;
  return true;
}

bool LinkTable::Fallback() {
  if (snapshot_.FollowProcNetDev(sources_.procNetDev, sources_.sysfs,
                                 haveSnapshot_ ? UptimeCs() : 0)) {
    ++fallbacks_;
    haveSnapshot_ = true;
    lastSource_ = Source::ProcNetDev;
    return true;
  }
  if (!haveSnapshot_) return false;
  lastSource_ = Source::Unchanged;  // the counters of the latest read: nothing counted twice
  return true;
}
