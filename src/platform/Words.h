#pragma once
// Texts are written once in the product's own words; the few words that name another platform
// and would be false here go through this one table before anybody sees them.
#include <QString>

namespace Words {

// `text` with "Finder" (as the file manager) turned into "Files", "macOS" into "The system" at
// the start of a sentence and "the system" inside one, and "Match the Mac" into "Match the
// desktop". Names of formats and attributes ("Finder tags", "the Finder's order") stay.
QString local(const QString& text);

}  // namespace Words
