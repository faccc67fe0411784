// Speed of the post-processing steps on an 80 x 50 render of the shipped scene.
#include <benchmark/benchmark.h>

#include <cmath>

#include "post/depth_of_field.h"
#include "post/glow.h"
#include "post/image.h"
#include "post/image_ops.h"
#include "raytrace/render_frame.h"
#include "shipped_scene.h"

namespace {

struct Frame {
    Image render{80, 50};
    float focus = 1.0f;
};

// A rendered frame (colour and depth) and its focus distance, made once.
const Frame& frame()
{
    static Frame* f = [] {
        Frame* made = new Frame();
        Scene& scene = shipped::scene();
        const CameraMatrix camera = shipped::poseAt(scene, 0.35f, &made->focus);
        renderFrame(scene, camera);
        copyImage(*scene.renderImage, made->render);
        return made;
    }();
    return *f;
}

void BM_DepthOfField(benchmark::State& state)
{
    const Frame& f = frame();
    Image destination(1, 1);
    for (auto _ : state) {
        depthOfField(destination, f.render, 0.08f, f.focus);
        benchmark::DoNotOptimize(destination.pixels);
    }
}
BENCHMARK(BM_DepthOfField)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Glow(benchmark::State& state)
{
    const Frame& f = frame();
    Image bright(1, 1), destination(1, 1);
    copyImage(f.render, bright);
    brightPass(bright);
    for (auto _ : state) {
        applyGlow(destination, bright, 0.14f, 0.02f);
        benchmark::DoNotOptimize(destination.pixels);
    }
}
BENCHMARK(BM_Glow)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Everything of the pass's post-processing but depth of field and glow.
void BM_RestOfPost(benchmark::State& state)
{
    const Frame& f = frame();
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
BENCHMARK(BM_RestOfPost)->Unit(benchmark::kMicrosecond);

void BM_MeasureBrightness(benchmark::State& state)
{
    const Frame& f = frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(measureBrightness(f.render));
}
BENCHMARK(BM_MeasureBrightness)->Unit(benchmark::kMicrosecond);

}  // namespace
