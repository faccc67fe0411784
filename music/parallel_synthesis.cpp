// synthesiseSong: the song rendered on both cores, byte-identical to the
// sequential note-by-note rendering.
#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "music/pitch_groups.h"
#include "music/synth_sample.h"
#include "music/synthesiser.h"
#include "platform/floating_point_mode.h"
#include "platform/thread_start.h"

using namespace synth;

// The cores first render half of the waveforms each, then each mixes every
// waveform into its own half of the buffer.

namespace {

// Runs work(1) on a second thread and work(0) on this one; both have ended
// when it returns. Without a second thread both run here.
template <typename Work>
void onBothCores(const Work& work)
{
    std::thread helper;
    try {
        helper = startThread([&work] { work(1); });
    } catch (const std::system_error&) {
        work(1);
    }
    // Joined on every way out, as a std::jthread would be (which the
    // WebAssembly build's library lacks).
    struct Join {
        std::thread& thread;
        ~Join()
        {
            if (thread.joinable())
                thread.join();
        }
    } join{helper};
    work(0);
}

}  // namespace

int16_t* synthesiseSong(Song& song)
{
    // Both cores in the mode a program starts in: the helper starts in its creator's.
    const DefaultFloatingPointScope mode;
    measureSong(song);
    const uint32_t sampleCount = uint32_t(song.sampleCount);
    const std::vector<std::vector<float>> envelopes = trackEnvelopes(song);
    std::vector<PitchGroup> groups = groupNotes(song, envelopes, sampleCount);

    // Sines dominate: deal the groups out by partial frames, largest first,
    // each to the less loaded core.
    std::vector<PitchGroup*> byCost;
    for (PitchGroup& group : groups)
        byCost.push_back(&group);
    auto cost = [&](const PitchGroup* g) {
        return double(g->frames) * song.instruments[song.tracks[g->track].instrumentIndex].partialCount;
    };
    std::sort(byCost.begin(), byCost.end(), [&](auto* a, auto* b) { return cost(a) > cost(b); });
    std::vector<PitchGroup*> shares[2];
    double load[2] = {0, 0};
    for (PitchGroup* group : byCost) {
        const int core = load[1] < load[0] ? 1 : 0;
        shares[core].push_back(group);
        load[core] += cost(group);
    }
    onBothCores([&](int core) {
        for (PitchGroup* group : shares[core])
            renderWaveform(song, envelopes[group->track], *group);
    });

    std::unique_ptr<int16_t[]> buffer(new int16_t[sampleCount]);
    uint16_t* out = reinterpret_cast<uint16_t*>(buffer.get());
    const uint32_t middle = sampleCount / 4 * 2;  // a frame boundary
    onBothCores([&](int core) {
        const uint32_t begin = core == 0 ? 0 : middle;
        const uint32_t end = core == 0 ? middle : sampleCount;
        std::fill(out + begin, out + end, uint16_t(0));
        for (const PitchGroup& group : groups)
            mixGroup(group, out, begin, end);
    });
    return buffer.release();
}
