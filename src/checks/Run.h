#pragma once
// One run of a script: the steps not yet run and the pane they act on. Each scheduled step
// holds the run, so it lives exactly as long as steps remain.
#include <QPointer>
#include <QStringList>

#include <deque>
#include <memory>

class Browser;
class Group;
class QWidget;

class Run : public std::enable_shared_from_this<Run> {
public:
  Run(Browser* pane, const QStringList& steps);

  // Takes the next step out of the queue, runs it, flushes standard output and schedules the
  // following one; does nothing when no step is left. A step that acts on the panes waits
  // first until none has work on its way (Browser::idle).
  void next();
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
  // Runs next() again once a pane that is busy now settles or goes.
  void afterSettling();

  std::deque<QString> queue_;
};
