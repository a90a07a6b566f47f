#pragma once
// Short spellings for the trees the layout tests build.
#include "app/Panes.h"

#include <vector>

namespace Trees {

using Node = Panes::Node;

inline Node P(qint64 id) { return Node::pane(id); }
inline Node S(bool across, std::vector<Node> kids, std::vector<double> sizes) {
  return Node::split(across, std::move(kids), std::move(sizes));
}
// Every pane wants at least w × h.
inline Panes::Least all(double w, double h) {
  return [=](qint64) { return QSizeF(w, h); };
}

}  // namespace Trees
