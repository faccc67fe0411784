// libFuzzer target: any text through the scene and the score compilers (the
// scene before the first NUL byte, the score after it), the show's checks, and
// back through the program's loaders: a source the compilers accept must
// become content the program loads.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/chapter_section.h"
#include "content/scene_loader.h"
#include "music/song_loader.h"
#include "tools/authoring/light_reach.h"
#include "tools/authoring/show_checks.h"
#include "tools/authoring/show_compiler.h"
#include "tools/authoring/source_text.h"

namespace {

// The checks of eye, target and lights walk every triangle for each light and
// each look: a bound on triangles times lights keeps each input quick.
constexpr size_t CHECK_BUDGET = 20000;

size_t triangleCount(const SceneSpec& scene)
{
    size_t count = 0;
    for (const MeshSpec& mesh : scene.meshes)
        count += mesh.indices.size() / 3;
    return count;
}

// Compiler output the writer refuses is refused by compileShow too; what the
// writer takes, the loader must take, chapters and all.
bool writeAndLoadScene(const CompiledScene& compiled, std::vector<uint8_t>& blob)
{
    try {
        writeScene(blob, compiled.records);
    } catch (const std::invalid_argument&) {
        return false;
    }
    ContentReader reader(blob.data(), uint32_t(blob.size()));
    Scene scene;
    loadScene(reader, scene);
    std::vector<uint8_t> afterSong = {0};
    writeChapterSection(afterSong, compiled.chapters);
    ContentReader chapterReader(afterSong.data(), uint32_t(afterSong.size()));
    const Path& eye = scene.paths[0];
    readChapterSection(chapterReader, eye.keyTimes[eye.keyCount - 1], scene.chapters);
    return true;
}

void writeAndLoadSong(const CompiledSong& compiled)
{
    std::vector<uint8_t> blob;
    try {
        writeSong(blob, compiled.records);
    } catch (const std::invalid_argument&) {
        return;
    }
    ContentReader reader(blob.data(), uint32_t(blob.size()));
    Song song;
    loadSong(reader, song);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string sceneText = input.substr(0, split);
    const std::string scoreText = split == std::string::npos ? "" : input.substr(split + 1);

    bool sceneCompiled = false, songCompiled = false;
    CompiledScene scene;
    CompiledSong song;
    try {
        scene = compileScene("scene.txt", sceneText);
        sceneCompiled = true;
    } catch (const AuthoringError&) {
    }
    try {
        song = compileScore("score.txt", scoreText);
        songCompiled = true;
    } catch (const AuthoringError&) {
    }
    if (songCompiled)
        writeAndLoadSong(song);
    if (!sceneCompiled)
        return 0;
    std::vector<uint8_t> blob;
    if (!writeAndLoadScene(scene, blob))
        return 0;
    if (triangleCount(scene.records) * (scene.records.lights.size() + 1) <= CHECK_BUDGET) {
        findBlindCamera(scene);
        findCameraCollision(scene);
        lightWarnings(scene);
        unseenLightWarnings(scene);
    }
    if (songCompiled)
        timingWarnings(scene, song, "score.txt");
    return 0;
}
