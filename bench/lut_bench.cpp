// Start-up cost of the colour lookup table: the plain nearest search over
// the whole palette against the fast build that yields the same table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "display/glyph_palette.h"

namespace {

// Builds the palette here, outside the timed loops, because both table builders search it and its
// cost has a benchmark of its own.
std::unique_ptr<TextDisplay> displayWithPalette()
{
    auto display = std::make_unique<TextDisplay>();
    // Clears every byte, default member values included, so TextDisplay must stay a type for which
    // all zeros is a valid state.
    std::memset(display.get(), 0, sizeof(TextDisplay));
    buildPalette(*display);
    return display;
}

void BM_LookupTablePlain(benchmark::State& state)
{
    auto display = displayWithPalette();
    for (auto _ : state) {
        buildLookupTable(*display);
        benchmark::DoNotOptimize(display->lut);
        // Makes the compiler treat the table's stores as observed; otherwise it could drop
        // rebuilds that write the same values again.
        benchmark::ClobberMemory();
    }
}

void BM_LookupTableFast(benchmark::State& state)
{
    auto display = displayWithPalette();
    for (auto _ : state) {
        buildLookupTableFast(*display);
        benchmark::DoNotOptimize(display->lut);
        benchmark::ClobberMemory();
    }
}

void BM_Palette(benchmark::State& state)
{
    auto display = displayWithPalette();
    for (auto _ : state) {
        // Overwrites the palette the setup already built, so even the first iteration is a rebuild
        // in place.
        buildPalette(*display);
        benchmark::DoNotOptimize(display->palette);
        benchmark::ClobberMemory();
    }
}

}  // namespace

// The fixed count bounds the run at 3 x 5 = 15 timed builds; the other two let the library choose
// their iterations.
BENCHMARK(BM_LookupTablePlain)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LookupTableFast)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Palette)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
