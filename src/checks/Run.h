#pragma once
// One run of a script: the steps not yet run and the pane they act on. Each scheduled step
// holds the run, so it lives exactly as long as steps remain.
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class Browser;
class Group;
class QWidget;

class Run : public std::enable_shared_from_this<Run> {
public:
  Run(Browser* pane, const QStringList& steps);

  // Takes the next step out of the queue, runs it, flushes standard output and schedules the
  // following one; does nothing when no step is left. A step that acts on the panes waits
  // first until none has work on its way (Browser::idle). When a pane has not settled after
  // `settleMs`, the step fails instead: it is not run, standard error names the pane and what
  // it still waits for, and the run goes on without waiting for that pane again.
  void next();
  static constexpr int settleMs = 30000;
  // Runs next() after the delay.
  void schedule(double seconds);

  // The current pane; only the pane steps change it. None once it has closed.
  QPointer<Browser> pane;
  // The current pane's window and window group, or none.
  QWidget* window() const;
  Group* group() const;

  // Set by the running step: the delay until the next step (the row's unless the step sets
  // another), and whether the step resumes the script by itself instead.
  double delay = 0.15;
  bool resumes = false;

private:
  // Runs next() again once a pane that is busy now settles or goes, or fails the step.
  void afterSettling();
  bool settled() const;
  bool givenUp(const Browser* pane) const;
  // Fails the step at the front for the panes that have not settled, and goes on.
  void failUnsettled();

  std::deque<QString> queue_;
  std::vector<QPointer<Browser>> unsettled_;  // panes given up on
  std::optional<QElapsedTimer> bound_;        // since the step at the front first waited
};
