// Speed of the post-processing steps on renders of the shipped scene: the
// designed 80 x 50, and 200 x 60 and 200 x 120 for the picture that fills a big terminal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>

#include "post/depth_of_field.h"
#include "post/glow.h"
#include "post/image.h"
#include "post/image_ops.h"
#include "platform/cpu_features.h"
#include "raytrace/render_frame.h"
#include "shipped_scene.h"

namespace {

struct Frame {
    Image render{1, 1};
    float focus = 1.0f;
};

constexpr uint32_t SIZES[][2] = {{80, 50}, {200, 60}, {200, 120}};

// A rendered frame (colour and depth) and its focus distance at SIZES[size], made once.
const Frame& frame(int64_t size)
{
    static Frame* frames[std::size(SIZES)] = {};
    Frame*& f = frames[size];
    if (!f) {
        f = new Frame();
        Scene& scene = shipped::scene();
        setRenderSize(scene, SIZES[size][0], SIZES[size][1]);
        const CameraMatrix camera = shipped::poseAt(scene, 0.35f, &f->focus);
        renderFrame(scene, camera);
        copyImage(*scene.renderImage, f->render);
    }
    return *f;
}

void bySize(benchmark::internal::Benchmark* b)
{
    b->ArgName("size");
    for (size_t i = 0; i < std::size(SIZES); ++i)
        b->Arg(int64_t(i));
}

// Way 0 chooses the cheaper, 1 gathers, 2 scatters.
void bySizeAndWay(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "way"});
    for (size_t i = 0; i < std::size(SIZES); ++i)
        for (GlowWay way : {GlowWay::Cheaper, GlowWay::Gather, GlowWay::Scatter})
            b->Args({int64_t(i), int64_t(way)});
}

void BM_DepthOfField(benchmark::State& state)
{
    const Frame& f = frame(state.range(0));
    Image destination(1, 1);
    for (auto _ : state) {
        depthOfField(destination, f.render, 0.08f, f.focus);
        benchmark::DoNotOptimize(destination.pixels);
    }
}
BENCHMARK(BM_DepthOfField)->Apply(bySize)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Glow(benchmark::State& state)
{
    const Frame& f = frame(state.range(0));
    Image bright(1, 1), destination(1, 1);
    copyImage(f.render, bright);
    brightPass(bright);
    const GlowWay way = GlowWay(state.range(1));
    for (auto _ : state) {
        applyGlowOn(widestVectorIsa(), destination, bright, 0.14f, 0.02f, way);
        benchmark::DoNotOptimize(destination.pixels);
    }
}
BENCHMARK(BM_Glow)->Apply(bySizeAndWay)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Where spreading stops paying: a 200 x 120 frame with a share of its pixels
// lit at random (per cent in the first argument), gathered and spread.
void BM_GlowByLitShare(benchmark::State& state)
{
    Image bright(200, 120), destination(1, 1);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (uint32_t i = 0; i < bright.pixelCount(); ++i) {
        const bool lit = unit(random) * 100.0f < float(state.range(0));
        for (int k = 0; k < 4; ++k)
            bright.pixels[i * 4 + k] = lit && k < 3 ? unit(random) : 0.0f;
    }
    const GlowWay way = GlowWay(state.range(1));
    for (auto _ : state) {
        applyGlowOn(widestVectorIsa(), destination, bright, 0.14f, 0.02f, way);
        benchmark::DoNotOptimize(destination.pixels);
    }
}
BENCHMARK(BM_GlowByLitShare)
    ->ArgNames({"lit%", "way"})
    ->ArgsProduct({{2, 10, 20, 30, 40, 60}, {int64_t(GlowWay::Gather), int64_t(GlowWay::Scatter)}})
    ->Unit(benchmark::kMicrosecond);

// Everything of the pass's post-processing but depth of field and glow.
void BM_RestOfPost(benchmark::State& state)
{
    const Frame& f = frame(state.range(0));
    Image scratch(1, 1), output(1, 1), glow(1, 1);
    copyImage(f.render, output);
    copyImage(f.render, glow);
    float exposure = 1.0f;
    for (auto _ : state) {
        copyImageScaled(f.render, scratch, 1);
        copyImage(f.render, scratch);
        brightPass(scratch);
        addImage(output, glow);
        const float brightness = measureBrightness(output);
        scaleImage(output, exposure);
        exposure = std::fmin(exposure * 0.97f + (10.0f / brightness) * 0.029999971f, 1.0f);
        benchmark::DoNotOptimize(output.pixels);
    }
}
BENCHMARK(BM_RestOfPost)->Apply(bySize)->Unit(benchmark::kMicrosecond);

void BM_MeasureBrightness(benchmark::State& state)
{
    const Frame& f = frame(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(measureBrightness(f.render));
}
BENCHMARK(BM_MeasureBrightness)->Apply(bySize)->Unit(benchmark::kMicrosecond);

}  // namespace
