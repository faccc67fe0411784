// Build time of the BSP tree: random scenes of shipped and larger size, and the
// shipped scene itself, with the plain splitter search (threads:0) and the fast
// one on one or two threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "assets/content_blob.h"
#include "bsp/node_pool.h"
#include "bsp/prepare_geometry.h"
#include "bsp/tree_stats.h"
#include "content/scene.h"
#include "content/scene_loader.h"
#include "tests/bsp/random_scene.h"

namespace {

std::unique_ptr<Scene> randomScene(uint32_t triangleCount)
{
    auto scene = std::make_unique<Scene>();
    fillRandomScene(*scene, triangleCount, 7);
    prepareTriangles(*scene);
    return scene;
}

// Null when the blob's scene cannot be loaded.
std::unique_ptr<Scene> shippedScene()
{
    auto scene = std::make_unique<Scene>();
    ContentReader reader(CONTENT_BLOB, CONTENT_BLOB_SIZE);
    try {
        loadScene(reader, *scene);
        prepareTriangles(*scene);
    } catch (const ContentError& error) {
        std::fprintf(stderr, "shipped scene not loaded: %s\n", error.what());
        return nullptr;
    }
    return scene;
}

// Each iteration builds a fresh tree in a fresh pool of the usual size; the
// dots go to a scratch file so that they cost what printing costs.
// threads 0 means the plain search.
void buildTrees(benchmark::State& state, const Scene& scene, uint32_t threads)
{
    std::FILE* sink = std::tmpfile();
    const BuildOptions options{threads > 0, threads, sink ? sink : stdout};
    const uint32_t poolSize = scene.nodeCount;
    TreeStats stats{};
    uint32_t nodeCount = 0;
    for (auto _ : state) {
        BspNode* nodes = new BspNode[poolSize]();
        nodeCount = poolSize;
        NodePool pool = openNodePool(nodes, nodeCount);
        buildTree(scene.triangles, scene.triangleCount, pool, options);
        const uint32_t used = nodesUsed(pool);
        closeNodePool(pool, nodes, nodeCount);
        state.PauseTiming();
        stats = measureTree(nodes[0]);
        stats.nodes = used;
        releaseNodes(nodes, nodeCount);
        state.ResumeTiming();
    }
    if (sink)
        std::fclose(sink);
    state.counters["triangles"] = scene.triangleCount;
    state.counters["nodes"] = stats.nodes;
    state.counters["pool"] = nodeCount;
    state.counters["depth"] = stats.depth;
    state.counters["tests"] = stats.tests;
}

void BM_RandomScene(benchmark::State& state)
{
    static const std::unique_ptr<Scene> scenes[] = {randomScene(3700), randomScene(4000)};
    const Scene& scene = *scenes[state.range(0) == 3700 ? 0 : 1];
    buildTrees(state, scene, uint32_t(state.range(1)));
}

void BM_ShippedScene(benchmark::State& state)
{
    static const std::unique_ptr<Scene> scene = shippedScene();
    if (!scene) {
        state.SkipWithError("the content blob's scene does not load");
        return;
    }
    buildTrees(state, *scene, uint32_t(state.range(0)));
}

}  // namespace

BENCHMARK(BM_RandomScene)->ArgsProduct({{3700, 4000}, {0, 1, 2}})->ArgNames({"triangles", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShippedScene)->DenseRange(0, 2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
