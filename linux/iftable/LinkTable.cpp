#include "linux/iftable/LinkTable.h"

#include <linux/rtnetlink.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "linux/iftable/IfTableLayout.h"
#include "platform/IfTable.h"
#include "runtime/Uptime.h"

namespace {

// Above this many links the counters come from the reader's RTM_GETSTATS dump, not from
// /proc/net/dev: the kernel formats sixteen decimal numbers a link for the file, which costs
// it about 1.1 µs a link more than the dump, and from about 70 links on, that is more than the
// two wake-ups that the reader's thread adds to a read. bench/footprint.sh, hidden, 1000 links
// up: 0.086 s in 30 s with the dump on the reader's thread, 0.142 s with the file read inline;
// with loopback only, 0.0093 s a minute with the file inline, 0.0237 s with the reader's dump.
constexpr size_t kInlineLinks = 64;

constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;

// Forks so far in this process's line, counted in the child: a table made before the latest
// tells a forked process without asking the kernel for its process id at every call.
std::atomic<uint64_t> forks{0};

uint64_t Forks() {
  static std::once_flag counting;
  std::call_once(counting, [] { pthread_atfork(nullptr, nullptr, [] { ++forks; }); });
  return forks.load(std::memory_order_relaxed);
}

}  // namespace

// What the table's thread and the reader's thread share. The reader's thread holds it too, so
// that a thread still held up in the kernel when the table goes can finish on its own.
struct LinkTable::Worker {
  enum class State { Idle, Asked, Reading, Answered };

  explicit Worker(LinkTableSources sources) : reader(std::move(sources)) {}

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || state == State::Asked; });
      if (stop) return;
      state = State::Reading;
      lock.unlock();
      bool ok = reader.Read(scratch);
      lock.lock();
      Answer(ok);
      Notify(lock);
    }
  }

  // Wakes the other thread with the lock let go, so that it does not wake only to wait for
  // the lock: at 1000 links, 2 wake-ups a read for each thread, where there were about 2.5
  // (bench/footprint.sh).
  void Notify(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    changed.notify_all();
    lock.lock();
  }

  // Where there is no thread: the same read on the caller's.
  void ReadHere() { Answer(reader.Read(scratch)); }

  void Answer(bool ok) {
    std::swap(answer, scratch);
    succeeded = ok;
    state = State::Answered;
  }

  LinkReader reader;     // of the reader's thread alone
  LinkSnapshot scratch;  // of the reader's thread alone
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::Idle;
  bool stop = false;
  uint64_t askedAfter = 0;  // the table's newer_ when the read was asked for
  bool succeeded = false;   // the answer is a table
  LinkSnapshot answer;
};

LinkTable::LinkTable(LinkTableSources sources)
    : sources_(std::move(sources)),
      owner_(getpid()),
      forks_(Forks()),
      // Subscribed before the reader's first dump, so that no change falls between the two.
      watch_([this] { return sources_.Open(RTMGRP_LINK, NetlinkSocket::CompactReceiveBytes()); },
             [this](int32_t index) { identities_.Deleted(index); }),
      proc_(sources_.procNetDev) {
  Start();
}

void LinkTable::Start() {
  worker_ = std::make_shared<Worker>(sources_);
  try {
    thread_ =
        std::make_unique<std::thread>(sources_.startThread([worker = worker_] { worker->Run(); }));
    pthread_setname_np(thread_->native_handle(), "wirewatch-links");  // for ps and gdb alone
  } catch (const std::system_error& e) {
    thread_.reset();
    std::fprintf(stderr,
                 "wirewatch: the interface table's reader has no thread of its own (%s): the "
                 "table is read on the program's thread\n",
                 e.what());
  }
}

LinkTable::~LinkTable() {
  if (Forked()) {
    // The reader's thread is not in this process, and its lock and condition may have been
    // held or waited on at the fork: destroying them could wait for ever. The thread's own
    // share of the worker, copied with the rest, keeps them from being destroyed here.
    (void)thread_.release();  // names a thread of the parent, which no call here may touch
    return;
  }
  if (!thread_) return;
  bool reading;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
    reading = worker_->state == Worker::State::Reading;
  }
  worker_->changed.notify_all();
  if (reading)
    thread_->detach();  // held up in the kernel: it ends by itself, or with the process
  else
    thread_->join();
}

bool LinkTable::Forked() const {
  return forks.load(std::memory_order_relaxed) != forks_;
}

uint32_t LinkTable::Refuse() {
  if (!refusalTold_)
    std::fprintf(stderr,
                 "wirewatch: process %d reads the interface table of process %d, which it was "
                 "forked from: refused (error %u); a process makes a table of its own\n",
                 static_cast<int>(getpid()), owner_, ERROR_INVALID_HANDLE);
  refusalTold_ = true;
  return ERROR_INVALID_HANDLE;
}

uint32_t LinkTable::GetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t) {
  if (!pdwSize) return ERROR_INVALID_PARAMETER;
  if (Forked()) return Refuse();
  if (!pIfTable || !pending_) {
    pending_ = Snapshot();
    if (!pending_) return IfTable::ERROR_NOT_SUPPORTED;
    IfTableLayout::Lay(snapshot_, table_);
  }
  const auto size = static_cast<uint32_t>(table_.size());
  if (!pIfTable || *pdwSize < size) {
    *pdwSize = size;
    return IfTable::ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(pIfTable, table_.data(), size);
  *pdwSize = size;
  pending_ = false;
  // Tables are read at discovery; the ticks read counters, which need none of these bytes.
  std::vector<uint8_t>().swap(table_);
  return IfTable::NO_ERROR;
}

uint32_t LinkTable::ReadCounters(IfCounterTable& table) {
  if (Forked()) return Refuse();
  if (!Snapshot()) return IfTable::ERROR_NOT_SUPPORTED;
  const LinkSnapshot::Links& links = *snapshot_.links;
  table.counterBits = 64;
  table.rows.resize(links.size());
  for (size_t n = 0; n < links.size(); ++n) {
    const LinkCounters& c = snapshot_.counters[n];
    table.rows[n] = {static_cast<uint32_t>(links[n].attributes.index), identity_[n], c.inOctets,
                     c.outOctets, links[n].speed};
  }
  return IfTable::NO_ERROR;
}

// A snapshot of now, or of the latest read where nothing newer can be had, with the identity
// of each of its links.
bool LinkTable::Snapshot() {
  if (!TakeSnapshot()) return false;
  // The latest read's again keeps its identities: the deletions announced since are for a
  // snapshot taken after them.
  if (lastSource_ != Source::Unchanged || identity_.size() != snapshot_.Size()) Identify();
  return true;
}

void LinkTable::Identify() {
  const bool same = snapshot_.links == identified_ && identity_.size() == snapshot_.Size();
  if (same && !identities_.DeletionsPending()) return;
  identities_.Assign(*snapshot_.links, identity_);
  identified_ = snapshot_.links;
}

bool LinkTable::TakeSnapshot() {
  if (watch_.Changed()) {
    linksChanged_ = true;
    ++newer_;
  }
  // Without a thread the file is the only source that never waits, however many links.
  const bool fromFile = !thread_ || snapshot_.Size() <= kInlineLinks;
  if (haveSnapshot_ && !linksChanged_ && fromFile && Counters()) return true;
  // Or the file's links are not the rows': their announcement is on its way.
  linksChanged_ = linksChanged_ || fromFile;
  if (!thread_) return Inline();
  bool ok = false;
  if (FromReader(ok)) return ok;
  if (Fallback()) return true;
  // Nothing to show but what the reader will give: wait for it.
  std::unique_lock lock(worker_->mutex);
  worker_->changed.wait(lock, [&] { return worker_->state == Worker::State::Answered; });
  worker_->state = Worker::State::Idle;
  return Take(*worker_);
}

// The common read: the rows stand, the counters come from /proc/net/dev.
bool LinkTable::Counters() {
  if (!proc_.Read() || !snapshot_.TakeCounters(proc_, rowOfLine_)) return false;
  ++newer_;
  lastSource_ = Source::ProcNetDev;
  return true;
}

// The reader's answer to a read asked for since the latest newer read or announcement, if it
// comes before the deadline; `ok` is whether the reader could read the table at all.
bool LinkTable::FromReader(bool& ok) {
  using State = Worker::State;
  const auto deadline = std::chrono::steady_clock::now() + sources_.readDeadline;
  Worker& w = *worker_;
  std::unique_lock lock(w.mutex);
  for (;;) {
    if (w.state == State::Idle) {
      w.state = State::Asked;
      w.askedAfter = newer_;
      w.Notify(lock);
    }
    if (!w.changed.wait_until(lock, deadline, [&] { return w.state == State::Answered; }))
      return false;
    w.state = State::Idle;
    if (w.askedAfter == newer_) break;  // else it may show less than the table has shown
  }
  ok = Take(w);
  return true;
}

// Without a thread: the first read, and any while /proc/net/dev cannot be read, from the
// reader, which may wait for the link lock; the others follow /proc/net/dev and sysfs, which
// do not. Nothing better comes later, so the rows that follow the file stand.
bool LinkTable::Inline() {
  if (haveSnapshot_ && Follow()) {
    linksChanged_ = false;
    return true;
  }
  worker_->ReadHere();
  worker_->state = Worker::State::Idle;
  return Take(*worker_) || Fallback();
}

bool LinkTable::Take(Worker& w) {
  if (!w.succeeded) return false;
  std::swap(snapshot_, w.answer);
  haveSnapshot_ = true;
  linksChanged_ = false;
  lastSource_ = Source::Reader;
  return true;
}

bool LinkTable::Follow() {
  if (!proc_.Read()) return false;
  snapshot_.FollowProcNetDev(proc_, sources_.sysfs, haveSnapshot_ ? UptimeCs() : 0);
  ++newer_;
  haveSnapshot_ = true;
  lastSource_ = Source::ProcNetDev;
  return true;
}

bool LinkTable::Fallback() {
  if (Follow()) return true;
  if (!haveSnapshot_) return false;
  lastSource_ = Source::Unchanged;  // the counters of the latest read: nothing counted twice
  return true;
}
