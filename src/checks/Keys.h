#pragma once
// The key codes that scripts name (the virtual key codes of the keyboard the harness was first
// written for) and the Qt keys they stand for.
#include <Qt>

#include <optional>

namespace Keys {

// The Qt key of a key code; none for a code the table does not hold.
std::optional<Qt::Key> qtKey(int code);

}  // namespace Keys
