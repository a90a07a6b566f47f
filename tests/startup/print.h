#pragma once
// Readable failure messages for Qt texts.
#include "common/Print.h"
