// Kept for the web page's back end, which still names the old place; the
// colour modes live below the platform layer now.
#pragma once

#include "colour/colour_mode.h"
