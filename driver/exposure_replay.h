// After a jump, what a pass carries to the next no longer follows the
// pictures before it: the exposure and its fixed steps, the last bits of the
// lights that move by differences, their cached blockers and the samples no
// ray reaches. A replay of the show from its start on the simulated clock,
// as --snapshot runs it, made in the time a capped show sleeps, keeps that
// state every few seconds of show time. After a seek it goes on from the
// last such checkpoint to a pass a little ahead, and the show takes that
// state when it gets there: from then on it shows what a viewer who watched
// from the start sees.
#pragma once

#include <cstdint>

struct ShowContext;
struct ShowState;

// How far past a seek the exact state is made for: the replay's passes
// must get there before the show does.
constexpr uint32_t REPLAY_LEAD_MS = 1000;
// Show time between the replay's checkpoints.
constexpr uint32_t REPLAY_CHECKPOINT_MS = 2000;
// Passes the replay makes ahead in one pause between passes while no seek
// waits for it, so that a show's first seconds cost little.
constexpr uint32_t REPLAY_PASSES_AHEAD = 4;

// Asks for the exact state of the first replayed pass at least
// REPLAY_LEAD_MS after show time showMs (after a seek there).
void aimExposureReplay(ShowContext& context, ShowState& state, uint32_t showMs);

// Replay passes while the platform's clock is short of untilTick by more
// than the last one took: the passes to the asked state, or a few ahead.
// Starts the replay at the first call and again after the picture changed
// size; does nothing without a frame cap's pause or once the replay is done.
void advanceExposureReplay(ShowContext& context, ShowState& state, uint32_t untilTick);

// Before a pass at show time showMs: once the show has reached the asked
// pass and the replay has it, the show takes its state (true). A show that
// got there first asks for a pass further on.
bool takeReplayedState(ShowContext& context, ShowState& state, uint32_t showMs);

// Forgets the replay, for a scene that changes (a reload).
void dropExposureReplay(ShowState& state);
