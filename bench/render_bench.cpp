// Speed of the ray tracer on the shipped scene at several show times: whole
// renders, primary and shadow rays per second, and one frame of render,
// post-processing and packing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bsp/bsp_node.h"
#include "crew/thread_crew.h"
#include "bsp/triangle.h"
#include "display/presenter.h"
#include "post/depth_of_field.h"
#include "post/glow.h"
#include "post/image.h"
#include "post/image_ops.h"
#include "raytrace/ray_query.h"
#include "raytrace/render_frame.h"
#include "raytrace/shading.h"
#include "shipped_scene.h"

namespace {

// Show times as fractions of the camera's flight.
const float SHOW_TIME[] = {0.1f, 0.35f, 0.6f, 0.85f};

// The renderer's primary rays of one frame, in pixel order.
std::vector<RayQuery> primaryQueries(const Scene& scene, const CameraMatrix& camera)
{
    const float h = std::sin(0.3926991f);
    const float* m = camera.m;
    const Vec3 eye = {m[3], m[7], m[11]};
    std::vector<RayQuery> queries;
    for (uint32_t y = 0; float(y) < scene.renderHeight; ++y) {
        const float sy = (float(y) * (1.0f / scene.renderHeight) * 2.0f - 1.0f) * h;
        for (uint32_t x = 0; float(x) < scene.renderWidth; ++x) {
            const float sx = (float(x) * (1.0f / scene.renderWidth) * 2.0f - 1.0f) * h;
            const Vec3 d = {m[0] * sx + m[1] * sy + m[2], m[4] * sx + m[5] * sy + m[6], m[8] * sx + m[9] * sy + m[10]};
            queries.push_back(makeRayQuery(eye, d, 100000000.0f));
        }
    }
    return queries;
}

void BM_RenderFrame(benchmark::State& state)
{
    Scene& scene = shipped::scene();
    const CameraMatrix camera = shipped::poseAt(scene, SHOW_TIME[state.range(0)]);
    for (auto _ : state) {
        renderFrame(scene, camera);
        benchmark::DoNotOptimize(scene.renderImage->pixels);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4000);
}
BENCHMARK(BM_RenderFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same frames shared out in parts: on the calling thread alone (helpers 0:
// what noting and replaying the shadow queries costs) or with one helper.
void BM_RenderFrameShared(benchmark::State& state)
{
    Scene& scene = shipped::scene();
    const CameraMatrix camera = shipped::poseAt(scene, SHOW_TIME[state.range(0)]);
    ThreadCrew crew(uint32_t(state.range(1)));
    const FrameSharing sharing = {&crew, uint32_t(state.range(2))};
    for (auto _ : state) {
        renderFrame(scene, camera, sharing);
        benchmark::DoNotOptimize(scene.renderImage->pixels);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4000);
}
BENCHMARK(BM_RenderFrameShared)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {2, 4}})
    ->ArgNames({"pose", "helpers", "parts"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The tree walk alone, without the remembered triangle: items are rays.
void BM_PrimaryRays(benchmark::State& state)
{
    Scene& scene = shipped::scene();
    const std::vector<RayQuery> fresh = primaryQueries(scene, shipped::poseAt(scene, SHOW_TIME[state.range(0)]));
    std::vector<RayQuery> queries = fresh;
    int64_t hits = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < fresh.size(); ++i) {
            queries[i] = fresh[i];
            scene.nodes[0].traverse(queries[i]);
            hits += queries[i].hitTriangle != nullptr;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fresh.size()));
    state.counters["hit share"] = double(hits) / double(state.iterations() * fresh.size());
}
BENCHMARK(BM_PrimaryRays)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One shadow query per hit and facing light, with the lights' occluder caches
// as the renderer leaves them: items are shadow queries.
void BM_ShadowRays(benchmark::State& state)
{
    Scene& scene = shipped::scene();
    std::vector<RayQuery> queries = primaryQueries(scene, shipped::poseAt(scene, SHOW_TIME[state.range(0)]));
    struct Lit {
        SurfaceHit hit;
        uint32_t light;
    };
    std::vector<Lit> lit;
    for (RayQuery& q : queries) {
        scene.nodes[0].traverse(q);
        if (!q.hitTriangle)
            continue;
        const Triangle& t = *q.hitTriangle;
        const SurfaceHit hit = {q.pointAt(q.bestT), t.normal * t.invNormalLength, &q};
        for (uint32_t l = 0; l < scene.lightCount; ++l)
            if (dot(hit.normal, scene.lights[l].position - hit.point) > 0.0f)
                lit.push_back({hit, l});
    }
    float blocked = 0;
    for (auto _ : state)
        for (const Lit& each : lit)
            blocked += 1.0f - shadowFactor(scene, each.hit, scene.lights[each.light]);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lit.size()));
    state.counters["queries per frame"] = double(lit.size());
    state.counters["blocked share"] = double(blocked) / double(state.iterations() * lit.size());
}
BENCHMARK(BM_ShadowRays)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Render, depth of field, bright pass and glow, exposure, packing: the work
// of one pass of the show without the console write.
void BM_WholeFrame(benchmark::State& state)
{
    Scene& scene = shipped::scene();
    float focus;
    const CameraMatrix camera = shipped::poseAt(scene, SHOW_TIME[state.range(0)], &focus);
    CellFrame frame;
    resizeCellFrame(frame, CellMode::Shade, false, 80, 50);
    Image scratch(1, 1), glow(1, 1), output(1, 1);
    float exposure = 1.0f;
    for (auto _ : state) {
        renderFrame(scene, camera);
        copyImageScaled(*scene.renderImage, scratch, 1);
        depthOfField(output, scratch, 0.08f, focus);
        copyImage(*scene.renderImage, scratch);
        brightPass(scratch);
        applyGlow(glow, scratch, 0.14f, 0.02f);
        addImage(output, glow);
        const float brightness = measureBrightness(output);
        scaleImage(output, exposure);
        exposure = exposure * 0.97f + (10.0f / brightness) * 0.029999971f;
        packImage(frame, output);
        benchmark::DoNotOptimize(frame.packed.data());
    }
}
BENCHMARK(BM_WholeFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
