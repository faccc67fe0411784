// Synthesis of a song shaped like the shipped one: 190 s, 4 tracks of 6, 3,
// 6 and 3 partials with 334, 642, 347 and 98 notes, about 150 million
// partial samples. Reports the median of repeated runs.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "content/content_reader.h"
#include "music/song_loader.h"
#include "music/song_stream.h"
#include "music/song_writer.h"
#include "music/synthesiser.h"

namespace {

// Durations drawn near the average that still fills the track to the end.
std::vector<NoteSpec> notesFilling(std::mt19937& random, int count, double wholeNotes)
{
    static const uint8_t DIVISORS[] = {1, 2, 4, 8, 16};
    static const char LETTERS[] = "cdefgacdefgavp";  // rests now and then
    std::vector<NoteSpec> notes;
    double left = wholeNotes;
    for (int k = count; k > 0; --k) {
        const double average = left / k;
        size_t d = 0;
        while (d + 1 < 5 && 1.0 / DIVISORS[d] > average)
            ++d;
        if (d > 0 && random() % 2)
            --d;
        notes.push_back({0, uint8_t(LETTERS[random() % 14]), uint8_t(random() % 4), DIVISORS[d]});
        left -= 1.0 / DIVISORS[d];
    }
    return notes;
}

std::vector<PartialSpec> partials(std::mt19937& random, int count)
{
    std::vector<PartialSpec> list;
    for (int i = 0; i < count; ++i)
        list.push_back({float(i + 1) * 0.5f, uint8_t(random() % 64), uint8_t(4 + random() % 8)});
    return list;
}

std::vector<uint8_t> shippedShape(uint64_t& partialSamples)
{
    std::mt19937 random(7);
    struct Shape {
        int partials, notes;
        uint16_t attack, hold, release;
    };
    const Shape shapes[] = {{6, 334, 10, 100, 400}, {3, 642, 5, 50, 400}, {6, 347, 20, 80, 350}, {3, 98, 70, 80, 2000}};
    SongSpec spec{1999.9998779296875f, {}};
    partialSamples = 0;
    for (const Shape& s : shapes) {
        spec.tracks.push_back({0, 0, s.attack, s.hold, s.release, 0, partials(random, s.partials),
                               notesFilling(random, s.notes, 95.0)});
        partialSamples += uint64_t(s.partials) * uint64_t(s.notes) *
                          uint64_t(double(s.attack + s.hold + s.release) * 44.1);
    }
    std::vector<uint8_t> bytes;
    writeSong(bytes, spec);
    return bytes;
}

template <int16_t* (*SYNTHESISE)(Song&)>
void synthesise(benchmark::State& state)
{
    uint64_t partialSamples = 0;
    const std::vector<uint8_t> bytes = shippedShape(partialSamples);
    Song song;
    ContentReader reader(bytes.data(), uint32_t(bytes.size()));
    loadSong(reader, song);
    for (auto _ : state) {
        std::unique_ptr<int16_t[]> pcm(SYNTHESISE(song));
        benchmark::DoNotOptimize(pcm.get());
    }
    state.counters["songSeconds"] = song.lengthMs / 1000;
    state.counters["partialSamples"] = double(partialSamples);
    state.counters["partialSamplesPerSecond"] =
        benchmark::Counter(double(partialSamples), benchmark::Counter::kIsIterationInvariantRate);
}

// The show's way: the lead before the first frame (fillRest false), or the
// lead and then the rest on the filler thread until the song is complete.
void streamSong(benchmark::State& state, bool fillRest)
{
    uint64_t partialSamples = 0;
    const std::vector<uint8_t> bytes = shippedShape(partialSamples);
    Song song;
    ContentReader reader(bytes.data(), uint32_t(bytes.size()));
    loadSong(reader, song);
    for (auto _ : state) {
        SongStream stream;
        stream.begin(song);
        if (fillRest) {
            stream.fillRest();
            stream.waitUntilComplete();
        }
        stream.stop();
        // The next begin releases this song's samples, as the song's owner does.
        benchmark::DoNotOptimize(song.pcm.get());
    }
    state.counters["leadSeconds"] = SongStream::LEAD_FRAMES / 44100.0;
    state.counters["songSeconds"] = song.lengthMs / 1000;
}

}  // namespace

BENCHMARK_CAPTURE(streamSong, lead, false)->Name("SongStream lead")->Unit(benchmark::kMillisecond)
    ->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(streamSong, whole, true)->Name("SongStream lead and rest")->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->MeasureProcessCPUTime()->UseRealTime()->ReportAggregatesOnly(true);

// Wall-clock time is what start-up waits for; the CPU column counts both threads.
BENCHMARK(synthesise<synthesiseSong>)->Name("synthesiseSong")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->MeasureProcessCPUTime()->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(synthesise<synthesiseSongSequential>)->Name("synthesiseSongSequential")->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
