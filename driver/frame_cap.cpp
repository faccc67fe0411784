#include "driver/frame_cap.h"

void startFrameCap(FrameCap& cap, uint32_t framesPerSecond, uint32_t now)
{
    cap = FrameCap{framesPerSecond, now, 0};
}

uint32_t sleepAfterPass(FrameCap& cap, uint32_t now)
{
    if (cap.framesPerSecond == 0)
        return 0;
    cap.frames += 1;
    // Frame k is due k * 1000 / rate ms into the run, so a rate that does not
    // divide 1000 does not drift; ticks wrap, hence the signed difference.
    const uint32_t due = cap.startTick + uint32_t(uint64_t(cap.frames) * 1000 / cap.framesPerSecond);
    const int32_t ahead = int32_t(due - now);
    if (ahead > 0)
        return uint32_t(ahead);
    if (uint64_t(-int64_t(ahead)) * cap.framesPerSecond >= 1000)
        startFrameCap(cap, cap.framesPerSecond, now);
    return 0;
}
