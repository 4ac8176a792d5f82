#include "workbench/pair_jobs.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <optional>
#include <thread>

#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_output.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

std::string Digits(int value) {
  std::string text = text::NumberText(value);
  return text.substr(1);  // no sign place: the numbers are positive
}

// How many pairs the threads may run ahead of the loop, per thread: enough
// that none waits while the loop takes a slow pair, few enough that little
// is dropped when a key ends the run.
constexpr std::size_t kAheadPerJob = 3;
// How many pairs in a row one thread takes at a time.
constexpr std::size_t kPairsInTurn = 4;
// How much lower than the loop's thread the threads running ahead are
// scheduled.
constexpr int kAheadNiceness = 5;
// How often a pair run ahead is run again at once when the pairs before
// it turn out to have changed what it read.
constexpr int kRunsAheadAgain = 2;
// How many of the pairs before it a pair run ahead starts from.
constexpr std::size_t kPairsForwarded = 12;

// Stops tracking however the pair ends.
struct Tracking {
  explicit Tracking(RunState& run) : run_(run) { run.carried.StartTracking(run); }
  ~Tracking() { run_.carried.StopTracking(); }
  RunState& run_;
};

// The signals only a thread of the loop may take: all that come from
// outside. Faults of the thread itself stay deliverable.
sigset_t OutsideSignals() {
  sigset_t set;
  sigfillset(&set);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&set, fault);
  return set;
}

// The parsed case files of a pair that can run off the loop's thread: both
// loaded and owing no warning of negative codes (which only the loop's
// thread may give). False when the pair needs the loop's thread.
bool ReadyOffTheLoop(const CaseStore& cases, PairRef pair, const CaseColumn** ci,
                     const CaseColumn** cj) {
  *ci = cases.Loaded(pair.i);
  *cj = cases.Loaded(pair.j);
  return *ci != nullptr && *cj != nullptr && cases.NegativesSettled(pair.i, **ci) &&
         cases.NegativesSettled(pair.j, **cj);
}

}  // namespace

std::string PairListingName(int i, int j) { return Digits(j) + "-" + Digits(i) + ".LST"; }

struct PairJobs::Shared {
  struct Task {
    std::size_t k = 0;
    PairRef pair;
    const CaseColumn* columnI = nullptr;
    const CaseColumn* columnJ = nullptr;
    enum class State { kQueued, kRunning, kDone, kTakenBack } state = State::kQueued;
    // What the thread found; valid when done.
    bool ran = false;  // the pair ran to its end
    std::unique_ptr<PairRecorder> recorder;
    CarriedUse use;
    std::vector<CarriedEntry> writes;
    // What the pair left in the entries it changed, counters included, for
    // the pairs after it run ahead meanwhile.
    std::shared_ptr<const std::vector<CarriedEntry>> left;
    PairRecord record;
  };

  struct Worker {
    CarriedTables done;       // the tables as the loop has them after its pairs so far
    std::size_t applied = 0;  // pairs of the loop whose changes are in `done`
    RunState run;             // a pair run ahead: its tables start from `done`
    std::thread thread;
  };

  Shared(RunState& loopRun, std::vector<PairRef> pairList, int jobs)
      : run(loopRun), pairs(std::move(pairList)), dispatched(pairs.size(), 0),
        window(kAheadPerJob * kPairsInTurn * static_cast<std::size_t>(jobs)),
        utf8Console(loopRun.console->writer().utf8_literals()) {
    // The loop's own thread is one of the jobs.
    workers.resize(static_cast<std::size_t>(jobs - 1));
    for (auto& worker : workers) {
      worker = std::make_unique<Worker>();
      TakeAnswers(worker->run);
      worker->done = static_cast<const CarriedTables&>(run);
    }
    const sigset_t outside = OutsideSignals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &outside, &before);
    std::size_t started = 0;
    for (; started < workers.size(); ++started) {
      Worker* w = workers[started].get();
      try {
        w->thread = std::thread([this, w] { Work(*w); });
      } catch (const std::system_error&) {
        // The system gives no more threads: the run goes on with those it
        // has (with none, the loop does every pair itself).
        break;
      }
    }
    workers.resize(started);
    TakeAnswers(check);
    static_cast<CarriedTables&>(check) = static_cast<const CarriedTables&>(run);
    try {
      checker = std::thread([this] { Check(); });
    } catch (const std::system_error&) {
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
      StopAndJoin();
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  ~Shared() { StopAndJoin(); }

  // What a pair reads of the run state besides the tables: the answers and
  // the variable list.
  void TakeAnswers(RunState& to) const {
    to.variableListPath = run.variableListPath;
    to.variableCount = run.variableCount;
    to.sampleSize = run.sampleSize;
    to.firstVariable = run.firstVariable;
    to.variableCountM = run.variableCountM;
    to.variables = run.variables;
    to.recordPasses = run.recordPasses;
  }

  void StopAndJoin() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    workCv.notify_all();
    doneCv.notify_all();
    verdictCv.notify_all();
    orderCv.notify_all();
    if (checker.joinable()) checker.join();
    for (auto& worker : workers) {
      if (worker->thread.joinable()) worker->thread.join();
    }
  }

  using Changes = std::shared_ptr<const std::vector<CarriedEntry>>;

  // The changes of the loop's pairs not yet in the worker's tables, to be
  // applied outside the lock.
  std::vector<Changes> ToCatchUp(Worker& w) {
    std::vector<Changes> missing;
    for (; w.applied < handedOnBase + handedOn.size(); ++w.applied) {
      missing.push_back(handedOn[w.applied - handedOnBase]);
    }
    return missing;
  }

  void Work(Worker& w) {
    // The loop's thread is the one every pair waits for: on a busy machine
    // it goes first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kAheadNiceness);
    std::vector<std::shared_ptr<Task>> claimed;
    std::vector<std::shared_ptr<Task>> toFree;
    for (;;) {
      toFree.clear();  // outside the lock
      {
        // The first pair waiting and the ones right after it: a pair reads
        // most often what the pair just before it wrote, which one thread
        // running them in turn hands on.
        std::unique_lock<std::mutex> lock(mutex);
        workCv.wait(lock, [&] { return stop || !queued.empty(); });
        if (stop) return;
        toFree.swap(spent);
        claimed.clear();
        for (auto it = queued.begin(); it != queued.end() && claimed.size() < kPairsInTurn;) {
          if (!claimed.empty() && it->first != claimed.back()->k + 1) break;
          claimed.push_back(it->second);
          it = queued.erase(it);
        }
      }
      for (const std::shared_ptr<Task>& task : claimed) RunClaimed(w, *task);
    }
  }

  // The tables a pair run ahead starts from: the loop's, with what the
  // nearest pairs before it that are run ahead already left (most of them
  // will be taken as they are; a pair depends most often on the pair just
  // before it, hardly ever on one far back). Under the lock; `view` gets the
  // pairs' changes, which the caller applies outside it.
  struct View {
    std::vector<Changes> missing;  // the loop's changes the worker lacks
    std::vector<Changes> before;   // of the pairs before, in pair order
    bool operator==(const View& o) const = default;
  };
  View ViewFor(Worker& w, const Task& task) {
    View view;
    view.missing = ToCatchUp(w);
    auto it = tasks.lower_bound(task.k);
    for (std::size_t n = 0; n < kPairsForwarded && it != tasks.begin(); ++n) {
      --it;
      if (it->second->state == Task::State::kDone && it->second->left) {
        view.before.push_back(it->second->left);
      }
    }
    std::reverse(view.before.begin(), view.before.end());
    return view;
  }

  void Apply(Worker& w, const View& view) {
    for (const Changes& changes : view.missing) {
      for (const CarriedEntry& e : *changes) SetEntryBits(w.done, e.id, e.bits);
    }
    static_cast<CarriedTables&>(w.run) = w.done;
    for (const auto& left : view.before) {
      for (const CarriedEntry& e : *left) SetEntryBits(w.run, e.id, e.bits);
    }
  }

  void RunClaimed(Worker& w, Task& task) {
    View view;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stop || task.state != Task::State::kQueued) return;  // taken back by the loop
      task.state = Task::State::kRunning;
      view = ViewFor(w, task);
    }
    Apply(w, view);
    RunAhead(w.run, task);
    // Pairs before it that ended meanwhile, or the loop, may have changed
    // what it read: then it is run again here, while the loop is still on
    // earlier pairs, rather than there.
    for (int again = 0; again < kRunsAheadAgain && task.ran; ++again) {
      View now;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop) break;
        now = ViewFor(w, task);
      }
      if (now.missing.empty() && now.before == view.before) break;
      Apply(w, now);
      if (StillValid(task.use, w.run)) break;
      view = std::move(now);
      RunAhead(w.run, task);
    }
    bool awaited = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      task.state = Task::State::kDone;
      awaited = task.k == awaitedPair;
    }
    if (awaited) doneCv.notify_one();
  }

  void RunAhead(RunState& w, Task& task) {
    auto recorder = std::make_unique<PairRecorder>(utf8Console);
    recorder->Begin(task.pair.i, task.columnI, task.pair.j, task.columnJ);
    w.recorder = recorder.get();
    w.pairListingName = PairListingName(task.pair.i, task.pair.j);
    w.referenceVar = task.pair.i;
    w.scaledVar = task.pair.j;
    {
      Tracking tracking(w);
      try {
        RunPair(w);
        recorder->End();
        task.ran = true;
      } catch (...) {
        // Whatever it was, the pair is done again in order, where it
        // reports what it reports.
        task.ran = false;
      }
      task.use = w.carried.use();
    }
    w.recorder = nullptr;
    task.writes.clear();
    for (std::uint32_t id : task.use.written) task.writes.push_back({id, EntryBits(w, id)});
    if (task.ran) {
      std::vector<CarriedEntry> changed;
      ChangedEntries(task.use, w, &changed);
      task.left = std::make_shared<const std::vector<CarriedEntry>>(std::move(changed));
    }
    task.record = std::move(w.pair);
    task.recorder = std::move(recorder);
  }

  // Queues the pairs of the window that can run ahead. Only the loop's
  // thread reads the case store, so the pairs are chosen outside the lock.
  void Dispatch(std::size_t k) {
    const std::size_t end = std::min(pairs.size(), k + 1 + window);
    std::size_t q = std::max(k + 1, firstNotQueued);
    // A thread takes the pairs in turns of a few in a row: the window is
    // filled a turn at a time, so that a woken thread finds a whole turn.
    if (end < pairs.size() && end - q < kPairsInTurn) return;
    std::vector<std::shared_ptr<Task>> fresh;
    firstNotQueued = end;
    for (; q < end; ++q) {
      if (dispatched[q]) continue;
      const PairRef pair = pairs[q];
      const CaseColumn* ci = nullptr;
      const CaseColumn* cj = nullptr;
      if (!ReadyOffTheLoop(run.cases, pair, &ci, &cj)) {
        firstNotQueued = std::min(firstNotQueued, q);  // looked at again next time
        continue;
      }
      auto task = std::make_shared<Task>();
      task->k = q;
      task->pair = pair;
      task->columnI = ci;
      task->columnJ = cj;
      dispatched[q] = 1;
      fresh.push_back(std::move(task));
    }
    if (fresh.empty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (std::shared_ptr<Task>& task : fresh) {
        queued[task->k] = task;
        tasks[task->k] = std::move(task);
      }
    }
    for (std::size_t n = 0; n < fresh.size(); n += kPairsInTurn) workCv.notify_one();
  }

  // The task of pair k once no thread works on it any more: null when the
  // pair was never queued or is taken back from the queue here.
  std::shared_ptr<Task> Collect(std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex);
    auto it = tasks.find(k);
    if (it == tasks.end()) return nullptr;
    std::shared_ptr<Task> task = std::move(it->second);
    tasks.erase(it);
    if (task->state == Task::State::kQueued) {
      // Waiting, or claimed by a thread that has not come to it yet.
      queued.erase(k);
      task->state = Task::State::kTakenBack;
      return nullptr;
    }
    awaitedPair = k;
    doneCv.wait(lock, [&] { return stop || task->state == Task::State::kDone; });
    awaitedPair = kNoPair;
    if (task->state != Task::State::kDone) return nullptr;  // stopped
    return task;
  }

  // Hands the loop's changes of the tables on to the threads, and the done
  // task (if any) to a thread to free: its pair is the loop's critical
  // path, the freeing is not.
  void HandOn(std::vector<CarriedEntry> changes, std::shared_ptr<Task> done) {
    auto shared = std::make_shared<const std::vector<CarriedEntry>>(std::move(changes));
    std::lock_guard<std::mutex> lock(mutex);
    if (done) spent.push_back(std::move(done));
    handedOn.push_back(std::move(shared));
    // What every worker has taken in is no longer needed.
    std::size_t least = handedOnBase + handedOn.size();
    for (const auto& worker : workers) least = std::min(least, worker->applied);
    while (handedOnBase < least) {
      handedOn.pop_front();
      ++handedOnBase;
    }
  }

  // What the loop does with a pair: replay the log of a run ahead that the
  // checker took or ran again, or run the pair itself.
  struct Verdict {
    bool inOrder = true;
    std::unique_ptr<PairRecorder> recorder;
    PairRecord record;
  };

  void Give(Verdict verdict) {
    std::unique_lock<std::mutex> lock(mutex);
    verdictCv.wait(lock, [&] { return stop || verdicts.size() < window; });
    verdicts.push_back(std::move(verdict));
    lock.unlock();
    verdictCv.notify_all();
  }

  // Runs pair k again on the checker's tables, its outputs in a log. False
  // (the tables as they were) when it needs the loop's own thread.
  bool RunAgainAhead(std::size_t k, Verdict* verdict, std::vector<CarriedEntry>* changes) {
    const PairRef pair = pairs[k];
    const CaseColumn* ci = nullptr;
    const CaseColumn* cj = nullptr;
    if (!ReadyOffTheLoop(run.cases, pair, &ci, &cj)) return false;
    const CarriedTables before = check;
    auto recorder = std::make_unique<PairRecorder>(utf8Console);
    recorder->Begin(pair.i, ci, pair.j, cj);
    check.recorder = recorder.get();
    check.pairListingName = PairListingName(pair.i, pair.j);
    check.referenceVar = pair.i;
    check.scaledVar = pair.j;
    bool ran = false;
    {
      Tracking tracking(check);
      try {
        RunPair(check);
        recorder->End();
        ran = true;
      } catch (...) {
      }
      if (ran) ChangedEntries(check.carried.use(), check, changes);
    }
    check.recorder = nullptr;
    if (!ran) {
      static_cast<CarriedTables&>(check) = before;
      return false;
    }
    verdict->inOrder = false;
    verdict->recorder = std::move(recorder);
    verdict->record = std::move(check.pair);
    return true;
  }

  // The checker: the pairs in order against its tables, the committed ones.
  void Check() {
    int consoleColumn = 0, summaryColumn = 0;  // where the loop's writers will be
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      Dispatch(k);
      std::shared_ptr<Task> task = Collect(k);
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop) return;
      }
      Verdict verdict;
      std::vector<CarriedEntry> changes;
      const bool atLineStart = consoleColumn == 0 && summaryColumn == 0;
      if (task && task->ran && atLineStart && StillValid(task->use, check)) {
        ++counts.taken;
        TakeOver(task->use, task->writes, check, &changes);
        verdict.inOrder = false;
        verdict.recorder = std::move(task->recorder);
        verdict.record = std::move(task->record);
      } else {
        ++(task ? counts.again : counts.inOrder);
        if (!atLineStart || !RunAgainAhead(k, &verdict, &changes)) verdict.inOrder = true;
      }
      if (!verdict.inOrder) {
        consoleColumn = verdict.recorder->ConsoleColumn();
        if (std::optional<int> column = verdict.recorder->SummaryColumn()) summaryColumn = *column;
        Give(std::move(verdict));
      } else {
        // The loop runs it on these tables, and this thread waits for it.
        Give(std::move(verdict));
        std::unique_lock<std::mutex> lock(mutex);
        orderCv.wait(lock, [&] { return stop || order.done; });
        if (stop) return;
        order.done = false;
        changes = std::move(order.changes);
        consoleColumn = order.consoleColumn;
        summaryColumn = order.summaryColumn;
        lock.unlock();
        for (const CarriedEntry& e : changes) SetEntryBits(check, e.id, e.bits);
      }
      HandOn(std::move(changes), std::move(task));
    }
  }

  RunState& run;
  const std::vector<PairRef> pairs;
  std::vector<char> dispatched;
  std::size_t firstNotQueued = 0;  // the first pair that may still be queued
  const std::size_t window;
  const bool utf8Console;

  std::mutex mutex;
  std::condition_variable workCv;
  std::condition_variable doneCv;
  bool stop = false;
  static constexpr std::size_t kNoPair = static_cast<std::size_t>(-1);
  std::size_t awaitedPair = kNoPair;  // the pair the loop waits for
  std::map<std::size_t, std::shared_ptr<Task>> tasks;  // queued, running or done
  std::map<std::size_t, std::shared_ptr<Task>> queued;  // not yet claimed, in pair order
  // The changes each pair of the loop made to the tables, from pair
  // handedOnBase on.
  std::deque<Changes> handedOn;
  std::size_t handedOnBase = 0;
  std::vector<std::shared_ptr<Task>> spent;  // taken or run again, to be freed
  std::vector<std::unique_ptr<Worker>> workers;

  // The checker's tables are the committed ones: the loop's thread copies
  // them for a pair it runs itself, while the checker waits for it.
  RunState check;
  PairJobCounts counts;  // kept by the checker
  std::deque<Verdict> verdicts;  // for the loop, in pair order
  std::condition_variable verdictCv;
  struct {
    bool done = false;
    std::vector<CarriedEntry> changes;
    int consoleColumn = 0, summaryColumn = 0;
  } order;  // the loop's report of a pair it ran itself
  std::condition_variable orderCv;
  std::thread checker;
};

PairJobs::PairJobs(RunState& run, std::vector<PairRef> pairs, int jobs)
    : shared_(std::make_unique<Shared>(run, std::move(pairs), jobs)) {}

PairJobs::~PairJobs() = default;

void PairJobs::Commit(std::size_t) {
  Shared& s = *shared_;
  RunState& run = s.run;
  Shared::Verdict verdict;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.verdictCv.wait(lock, [&] { return !s.verdicts.empty(); });
    verdict = std::move(s.verdicts.front());
    s.verdicts.pop_front();
  }
  s.verdictCv.notify_all();
  if (!verdict.inOrder) {
    Replay(*verdict.recorder, run);
    run.pair = std::move(verdict.record);
    return;
  }
  // The checker waits meanwhile: its tables are the ones to run on.
  static_cast<CarriedTables&>(run) = static_cast<const CarriedTables&>(s.check);
  std::vector<CarriedEntry> changes;
  {
    Tracking tracking(run);
    RunPair(run);
    ChangedEntries(run.carried.use(), run, &changes);
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.order.done = true;
    s.order.changes = std::move(changes);
    s.order.consoleColumn = run.console->writer().column();
    s.order.summaryColumn =
        run.files->IsOpen(kSummaryFile) ? run.files->Writer(kSummaryFile).column() : 0;
  }
  s.orderCv.notify_all();
}

const PairJobCounts& PairJobs::counts() const { return shared_->counts; }

}  // namespace workbench
