#pragma once
// Where a pane has been and may go again. `History` is the value: the places behind (oldest
// first, at most `cap`), the places ahead (the next one last), and the item chosen in each
// folder when the pane left it, so that coming back by Back or Forward chooses it again.
#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace Navigation {

template <typename T>
class History {
public:
  static constexpr std::size_t cap = 200;

  const std::vector<T>& past() const { return past_; }
  const std::vector<T>& ahead() const { return ahead_; }
  bool canBack() const { return !past_.empty(); }
  bool canForward() const { return !ahead_.empty(); }

  // A move of its own from `left`: it goes behind, and what was ahead is dropped.
  void record(const T& left) {
    past_.push_back(left);
    ahead_.clear();
    if (past_.size() > cap) past_.erase(past_.begin());
  }
  // The place behind `here`, which moves ahead; none when nothing is behind.
  std::optional<T> back(const T& here) { return step(past_, ahead_, here); }
  // The place ahead of `here`, which moves behind; none when nothing is ahead.
  std::optional<T> forward(const T& here) { return step(ahead_, past_, here); }

  // The item chosen in `folder` as the pane left it (every leaving, recorded or not).
  void leave(const QString& folder, const QString& chosen) { leftAt_[folder] = chosen; }
  std::optional<QString> leftAt(const QString& folder) const {
    const auto it = leftAt_.constFind(folder);
    if (it == leftAt_.constEnd()) return std::nullopt;
    return *it;
  }

private:
  static std::optional<T> step(std::vector<T>& from, std::vector<T>& to, const T& here) {
    if (from.empty()) return std::nullopt;
    T next = from.back();
    from.pop_back();
    to.push_back(here);
    return next;
  }

  std::vector<T> past_;
  std::vector<T> ahead_;
  QHash<QString, QString> leftAt_;
};

}  // namespace Navigation
