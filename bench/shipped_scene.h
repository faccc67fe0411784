// The shipped content for the benchmarks: the scene from the embedded blob
// (or from the compiled show SHADESHOW_BENCH_CONTENT names) with its
// triangles and tree, and the camera and lights at chosen show times.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/content_blob.h"
#include "bsp/prepare_geometry.h"
#include "content/content_reader.h"
#include "content/scene.h"
#include "content/scene_loader.h"
#include "driver/animation.h"
#include "raytrace/camera_matrix.h"

namespace shipped {

// The blob the benchmarks use: the file SHADESHOW_BENCH_CONTENT names, or
// the embedded show.
inline const std::vector<uint8_t>& blob()
{
    static const std::vector<uint8_t> bytes = [] {
        const char* path = std::getenv("SHADESHOW_BENCH_CONTENT");
        if (!path || !*path)
            return std::vector<uint8_t>(CONTENT_BLOB, CONTENT_BLOB + CONTENT_BLOB_SIZE);
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error(std::string("SHADESHOW_BENCH_CONTENT: cannot read ") + path);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

inline BuildReport& buildReport()
{
    static BuildReport report;
    return report;
}

// Loaded and prepared once; the build's progress dots go to a scratch file.
inline Scene& scene()
{
    static Scene* loaded = [] {
        Scene* s = new Scene();
        ContentReader reader(blob().data(), uint32_t(blob().size()));
        loadScene(reader, *s);
        BuildOptions options;
        options.report = &buildReport();
        std::FILE* sink = std::tmpfile();
        if (sink)
            options.progress = sink;
        prepareGeometry(*s, options);
        if (sink)
            std::fclose(sink);
        return s;
    }();
    return *loaded;
}

// Camera and lights at a fraction (0-1) of the camera's flight; also gives
// the focus distance the show would use for depth of field.
inline CameraMatrix poseAt(Scene& s, float fraction, float* focus = nullptr)
{
    const Path& flight = s.paths[0];
    const float time = float(flight.keyTimes[flight.keyCount - 1]) * fraction;
    updateLights(s, time);
    const CameraView view = cameraAt(s, time);
    const CameraMatrix camera = view.matrix;
    if (focus) {
        const Vec3 d = view.eye - view.target;
        *focus = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    return camera;
}

}  // namespace shipped
