#pragma once
#include "thumbs/Media.h"

// The app's services for this module; set once, before any reader runs.
void setHost(const Media::Host* host);
