#include "workbench/pair_jobs.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <signal.h>

#include <algorithm>
#include <cassert>
#include <deque>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_output.h"
#include "workbench/results_writer.h"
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
// How many verdicts wait before the loop's thread is woken for them.
constexpr std::size_t kVerdictBatch = 8;
// How many pairs in a row one thread takes at a time.
constexpr std::size_t kPairsInTurn = 4;
// How much lower than the loop's thread the threads running ahead are
// scheduled.
constexpr int kAheadNiceness = 5;
// How often a pair run ahead is run again at once when the pairs before
// it turn out to have changed what it read.
constexpr int kRunsAheadAgain = 2;

// Tracks the tables' accesses however the pair ends.
struct Tracking {
  explicit Tracking(RunState& run) : run_(run) { run.carried.StartTracking(); }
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

// The pair's record as the results file's line, made on the thread that ran
// the pair rather than on the loop's, which then frees only what is left.
std::string ResultsRecordLine(PairRecord& record, const RunAnswers& answers) {
  return TakePairRecordLine(record, answers);
}

// A run state for a thread other than the loop's: the loop's answers, its
// own tables, no I/O.
void TakeAnswers(const RunState& from, RunState& to) { to.answers = from.answers; }

// Runs the pair named in `recorder` on `run`, its effects in the log and
// its accesses to the tables tracked. True when it ran to its end; any
// other end is left to the run in order, where it reports what it reports.
bool RunLogged(RunState& run, PairRef pair, PairRecorder& recorder) {
  run.effects = &recorder;
  run.pairListingName = PairListingName(pair.i, pair.j);
  run.referenceVar = pair.i;
  run.scaledVar = pair.j;
  bool ran = false;
  try {
    RunPair(run);
    recorder.End();
    ran = true;
  } catch (...) {
  }
  run.effects = nullptr;
  return ran;
}

}  // namespace

std::string PairListingName(int i, int j) { return Digits(j) + "-" + Digits(i) + ".LST"; }

// A thread that runs pairs ahead on its own copy of the tables. Between
// pairs the copy holds the committed tables as far as the board has handed
// them on; a pair runs on it with what the pairs before it left, and both
// are undone after it, entry by entry (the tables are 84 KiB).
struct PairJobs::Worker {
  std::size_t number = 0;
  RunState run;
  std::thread thread;
};

// The checker: takes the pairs in order against the committed tables. Its
// fields are its own thread's.
class PairJobs::Checker {
 public:
  Checker(RunState& loopRun, std::vector<PairRef> pairs, std::size_t window, bool utf8Console,
          AheadBoard& board, VerdictChannel& channel, PairJobs& jobs, bool lockstep)
      : loopRun_(loopRun), pairs_(std::move(pairs)), dispatched_(pairs_.size(), 0),
        window_(window), utf8Console_(utf8Console), board_(board), channel_(channel), jobs_(jobs),
        helps_(!lockstep) {
    TakeAnswers(loopRun_, check_);
    check_.carried = loopRun_.carried;
    helper_.number = AheadBoard::kHelper;
    TakeAnswers(loopRun_, helper_.run);
  }

  const CarriedState& committed() const { return check_.carried; }

  void Run() {
    // Where the loop's console and summary writers will be once it has done
    // the verdicts given so far.
    int consoleColumn = 0, summaryColumn = 0;
    CommittedPair before;  // the pair before, to be handed on
    for (std::size_t k = 0; k < pairs_.size(); ++k) {
      bool stopped = false, running = false;
      std::shared_ptr<AheadTask> task = board_.Collect(k, k > 0 ? &before : nullptr, flushVerdicts_,
                                                       !helps_, &running, &stopped);
      // While the pair runs elsewhere, this thread runs the next ones
      // queued: with few jobs it is otherwise idle.
      while (running && !stopped) {
        const bool helped = HelpAhead();
        task = board_.Collect(k, nullptr, flushVerdicts_, !helped, &running, &stopped);
      }
      if (stopped) return;
      before = CommittedPair{};
      Dispatch(k);
      Verdict verdict;
      verdict.k = k;
      std::vector<CarriedEntry> changes;
      // A log starts its writers in column 0: a pair run off the loop's
      // thread must begin where the loop's writers stand at a line's start.
      const bool atLineStart = consoleColumn == 0 && summaryColumn == 0;
      if (task && task->ran && atLineStart && StillValid(task->use, check_.carried)) {
        ++counts_.taken;
        TakeOver(task->use, task->writes, check_.carried, &changes);
        verdict.inOrder = false;
        verdict.recorder = std::move(task->recorder);
        verdict.record = std::move(task->record);
        verdict.recordLine = std::move(task->recordLine);
        verdict.maker = task->maker;
      } else {
        ++(task ? counts_.again : counts_.inOrder);
        if (task && task->recorder) recorders_.push_back(std::move(task->recorder));
        if (!atLineStart || !RunAgainAhead(k, &verdict, &changes)) verdict.inOrder = true;
      }
      if (!verdict.inOrder) {
        consoleColumn = verdict.recorder->ConsoleColumn();
        if (std::optional<int> column = verdict.recorder->SummaryColumn()) summaryColumn = *column;
        channel_.Give(std::move(verdict), counts_, k + 1 == pairs_.size(), &returned_);
      } else {
        // The loop runs it on these tables, and this thread waits for it.
        verdict.committed = &check_.carried;
        channel_.Give(std::move(verdict), counts_, true, &returned_);
        OrderReport report;
        if (!channel_.AwaitReport(&report)) return;
        changes = std::move(report.changes);
        consoleColumn = report.consoleColumn;
        summaryColumn = report.summaryColumn;
        for (const CarriedEntry& e : changes) check_.carried.SetEntryBits(e.id, e.bits);
      }
      // The logs the loop is done with are used again; the rest goes to a
      // worker to be freed.
      for (SpentPair& spent : returned_) {
        if (spent.recorder) recorders_.push_back(std::move(spent.recorder));
        before.spent.push_back(std::move(spent));
      }
      returned_.clear();
      if (helps_ && !helperStale_) {
        helperBehind_.insert(helperBehind_.end(), changes.begin(), changes.end());
        if (helperBehind_.size() > kHelperBehindMost) {
          helperStale_ = true;
          helperBehind_.clear();
        }
      }
      before.changes = std::move(changes);
      before.done = std::move(task);
      // What this thread made, it frees itself.
      if (before.done && before.done->maker == AheadBoard::kHelper) before.done.reset();
    }
  }

  // Runs the first queued task on this thread, on the committed tables;
  // false when none is queued.
  bool HelpAhead() {
    std::vector<std::shared_ptr<AheadTask>> claimed;
    if (!board_.TryClaim(&claimed)) return false;
    channel_.Flush();  // what the loop can do meanwhile
    if (helperStale_) {
      helper_.run.carried = check_.carried;
      helperStale_ = false;
    } else {
      for (const CarriedEntry& e : helperBehind_) helper_.run.carried.SetEntryBits(e.id, e.bits);
    }
    helperBehind_.clear();
    for (const std::shared_ptr<AheadTask>& task : claimed) jobs_.RunClaimed(helper_, *task);
    return true;
  }

  // A log for a pair: one used before, or a new one.
  std::unique_ptr<PairRecorder> TakeRecorder() {
    if (recorders_.empty()) return std::make_unique<PairRecorder>(utf8Console_, jobs_.checks());
    std::unique_ptr<PairRecorder> recorder = std::move(recorders_.back());
    recorders_.pop_back();
    return recorder;
  }

 private:
  // Queues the pairs of the window that can run ahead. The case store is
  // the loop's: this thread reads it while the loop replays logs, which
  // never read case files; the loop changes it only when it runs a pair
  // itself, and then this thread waits for its report.
  void Dispatch(std::size_t k) {
    const std::size_t end = std::min(pairs_.size(), k + 1 + window_);
    std::size_t q = std::max(k + 1, firstNotQueued_);
    // A thread takes the pairs in turns of a few in a row: the window is
    // filled a turn at a time, so that a woken thread finds a whole turn.
    if (end < pairs_.size() && end - q < kPairsInTurn) return;
    std::vector<std::shared_ptr<AheadTask>> fresh;
    firstNotQueued_ = end;
    for (; q < end; ++q) {
      if (dispatched_[q]) continue;
      const PairRef pair = pairs_[q];
      const CaseColumn* ci = nullptr;
      const CaseColumn* cj = nullptr;
      if (!ReadyOffTheLoop(loopRun_.cases, pair, &ci, &cj)) {
        firstNotQueued_ = std::min(firstNotQueued_, q);  // looked at again next time
        continue;
      }
      auto task = std::make_shared<AheadTask>();
      task->recorder = TakeRecorder();
      task->k = q;
      task->pair = pair;
      task->columnI = ci;
      task->columnJ = cj;
      dispatched_[q] = 1;
      fresh.push_back(std::move(task));
    }
    if (fresh.empty()) return;
    board_.Queue(std::move(fresh), kPairsInTurn);
    board_.AwaitQueuedDone();
  }

  // Runs pair k again on the committed tables, its outputs in a log. False
  // (the tables as they were) when it needs the loop's own thread.
  bool RunAgainAhead(std::size_t k, Verdict* verdict, std::vector<CarriedEntry>* changes) {
    const PairRef pair = pairs_[k];
    const CaseColumn* ci = nullptr;
    const CaseColumn* cj = nullptr;
    if (!ReadyOffTheLoop(loopRun_.cases, pair, &ci, &cj)) return false;
    std::unique_ptr<PairRecorder> recorder = TakeRecorder();
    recorder->Begin(pair.i, ci, pair.j, cj);
    bool ran = false;
    {
      Tracking tracking(check_);
      ran = RunLogged(check_, pair, *recorder);
      if (ran) ChangedEntries(check_.carried.use(), check_.carried, changes);
    }
    if (!ran) {
      check_.carried.UndoTrackedWrites();
      return false;
    }
    verdict->inOrder = false;
    verdict->recorder = std::move(recorder);
    verdict->record = std::move(check_.pair);
    verdict->maker = AheadBoard::kHelper;
    if (check_.answers.recordPasses) verdict->recordLine = ResultsRecordLine(verdict->record, check_.answers);
    return true;
  }

  const RunState& loopRun_;
  const std::vector<PairRef> pairs_;
  // Before this thread waits for a pair run ahead, the loop gets what
  // stands for it.
  const std::function<void()> flushVerdicts_ = [this] { channel_.Flush(); };
  std::vector<char> dispatched_;
  std::size_t firstNotQueued_ = 0;  // the first pair that may still be queued
  const std::size_t window_;
  const bool utf8Console_;
  AheadBoard& board_;
  VerdictChannel& channel_;
  RunState check_;  // its tables are the committed ones
  PairJobCounts counts_;
  std::vector<std::unique_ptr<PairRecorder>> recorders_;  // logs to be used again
  std::vector<SpentPair> returned_;  // what the loop gave back
  // The tables this thread runs tasks ahead on, and the committed changes
  // they lack (when not stale: then they are copied whole).
  PairJobs& jobs_;
  const bool helps_;
  Worker helper_;
  std::vector<CarriedEntry> helperBehind_;
  bool helperStale_ = true;
  static constexpr std::size_t kHelperBehindMost = 1 << 14;
};

PairJobs::PairJobs(RunState& run, std::vector<PairRef> pairs, int jobs, bool lockstep)
    : run_(run), utf8Console_(run.console->writer().utf8_literals()), lockstep_(lockstep),
      checks_{run.files, &run.console->platform(), &run.namesAtLoopStart},
      checkAhead_(run.console->platform().ReadsFromAnyThread()),
      board_(static_cast<std::size_t>(jobs - 1), lockstep),
      channel_(kAheadPerJob * kPairsInTurn * static_cast<std::size_t>(jobs), kVerdictBatch) {
  const std::size_t window = kAheadPerJob * kPairsInTurn * static_cast<std::size_t>(jobs);
  checker_ = std::make_unique<Checker>(run, std::move(pairs), window, utf8Console_, board_, channel_,
                                       *this, lockstep);
  // The loop's own thread is one of the jobs.
  workers_.resize(static_cast<std::size_t>(jobs - 1));
  for (std::size_t n = 0; n < workers_.size(); ++n) {
    workers_[n] = std::make_unique<Worker>();
    workers_[n]->number = n;
    TakeAnswers(run_, workers_[n]->run);
    workers_[n]->run.carried = run_.carried;
  }
  const sigset_t outside = OutsideSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &outside, &before);
  std::size_t started = 0;
  for (; started < workers_.size(); ++started) {
    Worker* w = workers_[started].get();
    try {
      w->thread = std::thread([this, w] { Work(*w); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the run goes on with those it
      // has (with none, the loop does every pair itself).
      break;
    }
  }
  workers_.resize(started);
  board_.KeepWorkers(started);
  try {
    checkerThread_ = std::thread([this] {
      // Named for a profile split by thread.
      pthread_setname_np(pthread_self(), "merovant-check");
      checker_->Run();
    });
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    StopAndJoin();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

PairJobs::~PairJobs() { StopAndJoin(); }

void PairJobs::StopAndJoin() {
  board_.Stop();
  channel_.Stop();
  if (checkerThread_.joinable()) checkerThread_.join();
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

void PairJobs::Work(Worker& w) {
  // The loop's thread is the one every pair waits for: on a busy machine
  // it goes first.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kAheadNiceness);
  pthread_setname_np(pthread_self(), "merovant-ahead");
  std::vector<std::shared_ptr<AheadTask>> claimed;
  std::vector<std::shared_ptr<AheadTask>> toFree;
  std::vector<SpentPair> spent;
  std::vector<AheadBoard::View> views;
  for (;;) {
    toFree.clear();  // outside the lock
    spent.clear();
    if (!board_.Claim(w.number, kPairsInTurn, &claimed, &toFree, &spent)) return;
    views.resize(claimed.size());
    for (std::size_t n = 0; n < claimed.size(); ++n) RunClaimed(w, *claimed[n], &views[n]);
    // The first pairs of a turn ran while the pairs just before them were
    // still running on other threads: by now those are mostly done, and a
    // pair that read what they changed is run again here rather than by
    // the checker, in order. In lockstep what each pair sees is fixed.
    if (!lockstep_) {
      for (std::size_t n = 0; n < claimed.size(); ++n) LookAgain(w, *claimed[n], views[n]);
    }
    board_.EndTurn();
  }
}

namespace {

// The committed changes a worker's tables lacked.
void CatchUp(CarriedState& tables, const std::vector<CarriedChanges>& missing) {
  for (const CarriedChanges& changes : missing) {
    for (const CarriedEntry& e : *changes) tables.SetEntryBits(e.id, e.bits);
  }
}

// What the pairs before a pair left, over the committed tables; `undo` gets
// what it replaced, to be put back by Withdraw.
void Lay(CarriedState& tables, const std::vector<CarriedChanges>& left,
         std::vector<CarriedEntry>* undo) {
  undo->clear();
  for (const CarriedChanges& changes : left) {
    for (const CarriedEntry& e : *changes) {
      undo->push_back({e.id, tables.EntryBits(e.id)});
      tables.SetEntryBits(e.id, e.bits);
    }
  }
}

void Withdraw(CarriedState& tables, std::vector<CarriedEntry>* undo) {
  for (auto e = undo->rbegin(); e != undo->rend(); ++e) tables.SetEntryBits(e->id, e->bits);
  undo->clear();
}

// Runs the task on `run`, keeping in the task what it did and in `left`
// what it left in the entries it changed; the tables are as before after.
void RunAhead(RunState& run, AheadTask& task, bool utf8Console, const AheadChecks* checks,
              CarriedChanges* left) {
  // The log the checker gave it, kept when the pair is run again here.
  std::unique_ptr<PairRecorder> recorder =
      task.recorder ? std::move(task.recorder) : std::make_unique<PairRecorder>(utf8Console, checks);
  recorder->Begin(task.pair.i, task.columnI, task.pair.j, task.columnJ);
  {
    Tracking tracking(run);
    task.ran = RunLogged(run, task.pair, *recorder);
    task.use = run.carried.use();
  }
  task.writes.clear();
  for (std::uint32_t id : task.use.written) task.writes.push_back({id, run.carried.EntryBits(id)});
  left->reset();
  if (task.ran) {
    std::vector<CarriedEntry> changed;
    ChangedEntries(task.use, run.carried, &changed);
    *left = std::make_shared<const std::vector<CarriedEntry>>(std::move(changed));
  }
  run.carried.UndoTrackedWrites();
  task.record = std::move(run.pair);
  task.recordLine.clear();
  if (task.ran && run.answers.recordPasses) task.recordLine = ResultsRecordLine(task.record, run.answers);
  task.recorder = std::move(recorder);
}

}  // namespace

void PairJobs::RunClaimed(Worker& w, AheadTask& task, AheadBoard::View* ranWith) {
  AheadBoard::View view;
  if (!board_.Start(w.number, task, &view)) return;  // taken back by the checker
  CarriedState& tables = w.run.carried;
  std::vector<CarriedEntry> undo;
  CatchUp(tables, view.missing);
  Lay(tables, view.before, &undo);
  CarriedChanges left;
  task.maker = w.number;
  RunAhead(w.run, task, utf8Console_, checks(), &left);
  // Pairs before it that ended meanwhile, or the committed ones, may have
  // changed what it read: then it is run again here, while the loop is
  // still on earlier pairs, rather than by the checker.
  for (int again = 0; again < kRunsAheadAgain && task.ran; ++again) {
    AheadBoard::View now;
    if (!board_.Look(w.number, task, &now)) break;
    if (now.missing.empty() && now.before == view.before) break;
    Withdraw(tables, &undo);
    CatchUp(tables, now.missing);
    Lay(tables, now.before, &undo);
    view = std::move(now);
    if (StillValid(task.use, tables)) break;
    RunAhead(w.run, task, utf8Console_, checks(), &left);
  }
  Withdraw(tables, &undo);
  board_.Finish(task, std::move(left));
  if (ranWith != nullptr) *ranWith = std::move(view);
}

void PairJobs::LookAgain(Worker& w, AheadTask& task, const AheadBoard::View& ranWith) {
  if (!task.ran) return;
  AheadBoard::View now;
  CarriedChanges left;
  if (!board_.Reopen(w.number, task, &now, &left)) return;  // collected meanwhile
  CarriedState& tables = w.run.carried;
  CatchUp(tables, now.missing);
  if (now.before != ranWith.before || !now.missing.empty()) {
    std::vector<CarriedEntry> undo;
    Lay(tables, now.before, &undo);
    if (!StillValid(task.use, tables)) {
      task.maker = w.number;
      RunAhead(w.run, task, utf8Console_, checks(), &left);
    }
    Withdraw(tables, &undo);
  }
  board_.Finish(task, std::move(left));
}

void PairJobs::Commit(std::size_t k) {
  if (taken_.empty()) channel_.TakeAll(&taken_, &spent_);
  Verdict verdict = std::move(taken_.front());
  taken_.pop_front();
  // The checker gives one verdict per pair, in pair order.
  assert(verdict.k == k);
  (void)k;
  if (!verdict.inOrder) {
    Replay(*verdict.recorder, *run_.effects);
    // Nothing made on another thread is freed here: it goes back.
    SpentPair spent;
    spent.recorder = std::move(verdict.recorder);
    // The record and line of the pair before go back to their maker.
    std::swap(run_.pair, verdict.record);
    spent.record = std::move(verdict.record);
    std::swap(run_.pairRecordLine, verdict.recordLine);
    spent.recordLine = std::move(verdict.recordLine);
    spent.maker = lastMaker_;
    lastMaker_ = verdict.maker;
    spent_.push_back(std::move(spent));
    return;
  }
  lastMaker_ = AheadBoard::kHelper;  // made here: freed by the checker
  // The checker waits meanwhile: its tables are the ones to run on.
  run_.carried = *verdict.committed;
  OrderReport report;
  {
    Tracking tracking(run_);
    RunPair(run_);
    ChangedEntries(run_.carried.use(), run_.carried, &report.changes);
  }
  report.consoleColumn = run_.console->writer().column();
  report.summaryColumn =
      run_.files->IsOpen(kSummaryFile) ? run_.files->Writer(kSummaryFile).column() : 0;
  channel_.Report(std::move(report));
}

PairJobCounts PairJobs::counts() { return channel_.counts(); }

}  // namespace workbench
