// The program's BSP walk against Embree 3 on the same triangles and the same
// rays, one thread and one ray at a time: the primary and shadow rays of the
// shipped show (or of the compiled show SHADESHOW_BENCH_CONTENT names) at
// four points of the camera's flight. After the runs it prints each tracer's
// rays per second, the walk's share of Embree's speed, and how often the two
// agree on what the rays hit and how far away.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "embree_tracer.h"
#include "frame_rays.h"
#include "median_reporter.h"
#include "shipped_scene.h"
#include "tracers.h"

namespace {

using frame_rays::RaySet;
using tracers::Tracer;

// The program's own tracers; another walk is one more line here.
const Tracer WALKS[] = {
    {"walk", tracers::walkNearest, tracers::walkOccluded},
    {"packets", tracers::packetNearest, tracers::packetOccluded},
};
// The yardsticks every walk is held against: one ray at a time, and eight.
const Tracer EMBREE = {"Embree", embree_tracer::nearest, embree_tracer::occluded};
const Tracer EMBREE8 = {"Embree8", embree_tracer::nearest8, embree_tracer::occluded8};

// Fractions of the camera's flight.
const float SHOW_TIME[] = {0.1f, 0.35f, 0.6f, 0.85f};

// The designed picture keeps its square view; a 200 x 60 picture is shaped
// as on a screen whose cells are twice as tall as wide, as the show does.
const frame_rays::View DESIGNED = {80, 50, 1.0f};
const frame_rays::View WIDE = {200, 60, 200.0f / (60.0f * 2.0f)};

struct RayCase {
    std::string frame;  // show time, e.g. "35%"
    std::string kind;   // e.g. "shadow_80x50"
    bool shadow;
    RaySet rays;
};

std::vector<RayCase> rayCases()
{
    Scene& scene = shipped::scene();
    std::vector<RayCase> cases;
    for (float fraction : SHOW_TIME) {
        const std::string frame = std::to_string(int(fraction * 100.0f + 0.5f)) + "%";
        // Shadow rays need the lights where this pose puts them.
        const CameraMatrix camera = shipped::poseAt(scene, fraction);
        RaySet primary = frame_rays::primaryRays(scene, camera, DESIGNED);
        RaySet shadow = frame_rays::shadowRays(scene, primary);
        cases.push_back({frame, "primary_80x50", false, std::move(primary)});
        cases.push_back({frame, "shadow_80x50", true, std::move(shadow)});
        cases.push_back({frame, "primary_200x60", false, frame_rays::primaryRays(scene, camera, WIDE)});
    }
    return cases;
}

std::string benchmarkName(const RayCase& rayCase, const Tracer& tracer)
{
    return rayCase.kind + "/" + rayCase.frame + "/" + tracer.name;
}

// One iteration traces the whole set; items are rays.
void traceAll(benchmark::State& state, const Tracer* tracer, const RayCase* rayCase)
{
    const RaySet& rays = rayCase->rays;
    std::vector<uint32_t> hits(rays.size());
    std::vector<uint8_t> blocked(rays.size());
    for (auto _ : state) {
        if (rayCase->shadow)
            tracer->occluded(rays, blocked);
        else
            tracer->nearest(rays, hits);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
}

void registerBenchmarks(const std::vector<RayCase>& cases)
{
    // Each walk runs right before Embree on the same set, so both see much
    // the same load from the rest of the machine.
    for (const RayCase& rayCase : cases) {
        for (const Tracer& walk : WALKS)
            benchmark::RegisterBenchmark(benchmarkName(rayCase, walk).c_str(), traceAll, &walk, &rayCase)
                ->Unit(benchmark::kMicrosecond);
        for (const Tracer* embree : {&EMBREE, &EMBREE8})
            benchmark::RegisterBenchmark(benchmarkName(rayCase, *embree).c_str(), traceAll, embree, &rayCase)
                ->Unit(benchmark::kMicrosecond);
    }
}

double walkShare(double walk, double embree)
{
    return embree > 0.0 ? walk / embree : 0.0;
}

// Millions of rays per second; rows of benchmarks left out by a filter are skipped.
void printRates(const std::vector<RayCase>& cases, const MedianReporter& reporter)
{
    const Scene& scene = shipped::scene();
    std::printf("\n%u triangles, tree by %s. Millions of rays per second, one thread, median of the repetitions:\n",
                scene.triangleCount, treeRuleName(shipped::buildReport().rule));
    std::printf("%-6s %-15s %6s", "frame", "rays", "count");
    for (const Tracer& walk : WALKS)
        std::printf(" %8s", walk.name);
    std::printf(" %8s %8s", EMBREE.name, EMBREE8.name);
    for (const Tracer& walk : WALKS)
        for (const Tracer* embree : {&EMBREE, &EMBREE8})
            std::printf(" %15s", (std::string(walk.name) + "/" + embree->name).c_str());
    std::printf("\n");
    for (const RayCase& rayCase : cases) {
        const double embree = reporter.rate(benchmarkName(rayCase, EMBREE));
        if (embree == 0.0)
            continue;
        std::printf("%-6s %-15s %6zu", rayCase.frame.c_str(), rayCase.kind.c_str(), rayCase.rays.size());
        for (const Tracer& walk : WALKS)
            std::printf(" %8.2f", reporter.rate(benchmarkName(rayCase, walk)) / 1e6);
        const double embree8 = reporter.rate(benchmarkName(rayCase, EMBREE8));
        std::printf(" %8.2f %8.2f", embree / 1e6, embree8 / 1e6);
        for (const Tracer& walk : WALKS)
            for (double yardstick : {embree, embree8})
                std::printf(" %15.3f", walkShare(reporter.rate(benchmarkName(rayCase, walk)), yardstick));
        std::printf("\n");
    }
}

// Embree's triangle test differs from the walk's, so rays through an edge
// may land on the neighbour: a handful of disagreements is expected, more
// would mean the two were not given the same scene or rays.
// Every hit distance against Embree's: how many differ by more than one part
// in ten thousand, and the largest relative difference.
void printDistanceAgreement(const RayCase& rayCase)
{
    const size_t n = rayCase.rays.size();
    std::vector<float> ours(n), theirs(n);
    tracers::walkDistances(rayCase.rays, ours);
    embree_tracer::nearestDistances(rayCase.rays, theirs);
    size_t apart = 0;
    double largest = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double difference = std::fabs(double(ours[i]) - double(theirs[i])) / std::fmax(double(theirs[i]), 1e-6);
        apart += difference > 1e-4;
        largest = std::fmax(largest, difference);
    }
    std::printf("%-6s %-15s %6zu distances: %zu differ from Embree's by more than 1e-4, the largest by %.2g\n",
                rayCase.frame.c_str(), rayCase.kind.c_str(), n, apart, largest);
}

void printPrimaryAgreement(const RayCase& rayCase, const Tracer& walk)
{
    const size_t n = rayCase.rays.size();
    std::vector<uint32_t> ours(n), theirs(n);
    walk.nearest(rayCase.rays, ours);
    EMBREE.nearest(rayCase.rays, theirs);
    size_t oursHit = 0, theirsHit = 0, both = 0, same = 0;
    for (size_t i = 0; i < n; ++i) {
        oursHit += ours[i] != tracers::NO_HIT;
        theirsHit += theirs[i] != tracers::NO_HIT;
        both += ours[i] != tracers::NO_HIT && theirs[i] != tracers::NO_HIT;
        same += ours[i] != tracers::NO_HIT && ours[i] == theirs[i];
    }
    std::printf("%-6s %-15s %-6s %6zu rays: %s hits %zu, Embree hits %zu, both %zu, same triangle %zu\n",
                rayCase.frame.c_str(), rayCase.kind.c_str(), walk.name, n, walk.name, oursHit, theirsHit, both, same);
    printDistanceAgreement(rayCase);
}

void printShadowAgreement(const RayCase& rayCase, const Tracer& walk)
{
    const size_t n = rayCase.rays.size();
    std::vector<uint8_t> ours(n), theirs(n);
    walk.occluded(rayCase.rays, ours);
    EMBREE.occluded(rayCase.rays, theirs);
    size_t oursBlocked = 0, theirsBlocked = 0, agree = 0;
    for (size_t i = 0; i < n; ++i) {
        oursBlocked += ours[i];
        theirsBlocked += theirs[i];
        agree += ours[i] == theirs[i];
    }
    std::printf("%-6s %-15s %-6s %6zu rays: %s blocked %zu, Embree blocked %zu, same answer %zu\n",
                rayCase.frame.c_str(), rayCase.kind.c_str(), walk.name, n, walk.name, oursBlocked, theirsBlocked,
                agree);
}

void printAgreement(const std::vector<RayCase>& cases)
{
    std::printf("\nAgreement with Embree (untimed):\n");
    for (const RayCase& rayCase : cases)
        for (const Tracer& walk : WALKS) {
            if (rayCase.shadow)
                printShadowAgreement(rayCase, walk);
            else
                printPrimaryAgreement(rayCase, walk);
        }
}

// How the packet walk's lanes keep together on each primary set: lanes per
// node the packet visits, the share of visits where the lanes lie on both
// sides of the plane without crossing it (they go on in two groups), and the
// lanes that cross a plane against the packet's order and walk that subtree
// alone, with their mean depth.
void printPacketCoherence(const std::vector<RayCase>& cases)
{
    std::printf("\nPacket walk, lanes kept together (untimed):\n");
    const BspNode& root = shipped::scene().nodes[0];
    for (const RayCase& rayCase : cases) {
        if (rayCase.shadow)
            continue;
        PacketCounts counts = {};
        RayQuery queries[PACKET_LANES];
        RayQuery* lanes[PACKET_LANES];
        for (uint32_t l = 0; l < PACKET_LANES; ++l)
            lanes[l] = &queries[l];
        const RaySet& rays = rayCase.rays;
        for (size_t first = 0; first < rays.size(); first += PACKET_LANES) {
            const uint32_t count = uint32_t(std::min<size_t>(PACKET_LANES, rays.size() - first));
            for (uint32_t l = 0; l < count; ++l)
                queries[l] = makeRayQuery(rays[first + l].origin, rays[first + l].direction, rays[first + l].limit);
            traversePacket(root, lanes, (1u << count) - 1u, &counts);
        }
        const double visits = double(counts.nodeVisits);
        std::printf("%-6s %-15s %6zu rays: %.2f lanes at each of %.1f nodes a packet visits, both sides without "
                    "crossing at %.1f %%, crossing at %.1f %%; %.2f lanes in 1000 walk alone, at depth %.1f\n",
                    rayCase.frame.c_str(), rayCase.kind.c_str(), rays.size(), double(counts.laneVisits) / visits,
                    visits / double(counts.walks), 100.0 * double(counts.splitVisits) / visits,
                    100.0 * double(counts.crossVisits) / visits,
                    1000.0 * double(counts.aloneLanes) / double(counts.lanes),
                    counts.aloneLanes ? double(counts.aloneDepth) / double(counts.aloneLanes) : 0.0);
    }
}

// The machine is noisy: unless told otherwise, three repetitions, whose
// medians the summary uses.
std::vector<char*> withDefaultRepetitions(int argc, char** argv)
{
    static char repetitions[] = "--benchmark_repetitions=3";
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!given)
        args.push_back(repetitions);
    args.push_back(nullptr);
    return args;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<RayCase> cases = rayCases();
    // Built here so that no benchmark's timing includes it.
    embree_tracer::scene();
    registerBenchmarks(cases);
    std::vector<char*> args = withDefaultRepetitions(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRates(cases, reporter);
    printAgreement(cases);
    printPacketCoherence(cases);
    benchmark::Shutdown();
    return 0;
}
