// Named stretches of a show: where a viewer can jump, and what the player
// calls the place it is at.
#pragma once

#include <string>
#include <vector>

struct Chapter {
    std::string name;    // one word or more, as the author wrote it
    float startSeconds;  // show time at which the stretch begins
};

// In order of their start; empty for a show that names none.
using Chapters = std::vector<Chapter>;
