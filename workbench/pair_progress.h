// The pair loop's progress line on stderr: pairs done of the total with the
// percentage, pairs retained so far, the time so far and about how long the
// rest takes. It is fed the finished pairs one at a time, in pair order.
//
// The estimate: a pair costs about as much as the passes it runs (the check
// counts as one more), and the time per pass is the loop's time so far over
// the passes done, which also holds with threads running ahead. How deep a
// pair still to come goes is guessed from its two variables: the mean depth
// of the pairs done that hold each of them, or of all pairs done for a
// variable not met yet.
#ifndef WORKBENCH_PAIR_PROGRESS_H_
#define WORKBENCH_PAIR_PROGRESS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "text/progress.h"

namespace workbench {

class PairProgress {
 public:
  // The pairs (i, j) of `first` <= i < j <= `last`, in any order.
  PairProgress(text::Platform* platform, text::ProgressMode mode, int first, int last);

  // Asked before each line: whether one may be written now (with the
  // console on the same terminal, once the console's text so far is out and
  // ends a line). None: always.
  void SetReadyCheck(std::function<bool()> ready) { ready_ = std::move(ready); }

  // Pair (i, j) is done: it ended in pass `pass` (1 to 6), and `checked`
  // when its correlation check ran, `retained` when the check kept it.
  void Take(int i, int j, int pass, bool checked, bool retained);
  // Every pair is done: the last line stays in a log and goes from a
  // terminal.
  void Finish();

  // The line as it would be shown now (without the program's name).
  std::string Text() const;
  // The estimate of the time still to go, in seconds; negative while there
  // is too little to go on.
  double SecondsLeft() const;

 private:
  // Expected passes of the pairs still to come.
  double PassesLeft() const;

  text::ProgressLine line_;
  std::function<bool()> ready_;
  int first_ = 0;
  int last_ = 0;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::size_t retained_ = 0;
  double passesDone_ = 0.0;
  // By variable: the passes of the pairs done that hold it, how many they
  // are, and how many of its pairs are still to come.
  std::vector<double> depthSum_;
  std::vector<int> depthCount_;
  std::vector<int> pairsLeft_;
};

}  // namespace workbench

#endif  // WORKBENCH_PAIR_PROGRESS_H_
