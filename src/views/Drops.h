#pragma once
// The one set of drop rules every drop target of a pane uses: which data types to accept,
// the dragged file URLs and promised pictures, and which operation a drop into a folder gets.
// No file work happens here.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

#include "views/DragInfo.h"

namespace Drops {

// The MIME types every drop target accepts: file URLs first, then the picture types a
// promised file can be made from.
const QStringList& types();
// True when the data offers one of types().
bool accepts(const class QMimeData& data);

// The dragged file URLs; empty when there are none.
QList<QUrl> urls(const DragInfo& info);
// The promised pictures; empty when there are none.
std::vector<DragInfo::Promise> promises(const DragInfo& info);

// True when lstat of a and stat of b both succeed and give the same device.
bool sameDisk(const QUrl& a, const QUrl& b);

// The operation a drop of this drag into the folder gets, with the modifier keys held now.
unsigned operation(const DragInfo& info, const QUrl& folder);
// The same with given modifiers (Alt is Option, Ctrl is Command).
unsigned operation(const DragInfo& info, const QUrl& folder, Qt::KeyboardModifiers modifiers);

}  // namespace Drops
