// The Windows console shows the show in a screen buffer of its own and hands
// the original back as it was: the progress stays there, uncounted.
#include "platform/progress_output.h"

ProgressOutput openProgressOutput()
{
    return {stdout, nullptr};
}

void closeProgressOutput(ProgressOutput& output)
{
    output = {};
}

void eraseProgressLines(const ProgressOutput&) {}
