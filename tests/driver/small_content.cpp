/*
 * Builds a tiny scene and song in memory and serialises them into one byte blob, the scene first.
 * Its two arguments set the length of the camera paths and of the tune separately. The file
 * helpers move raw bytes to and from disk.
 */
#include "small_content.h"

#include <fstream>
#include <iterator>

#include "content/content_writer.h"
#include "music/song_writer.h"

std::vector<uint8_t> smallContent(uint8_t showSteps, uint8_t notes)
{
    SceneSpec scene;
    scene.materials.push_back({colourWord(2, 2, 2), colourWord(10, 8, 6), colourWord(15, 15, 15, 8), 255});
    const std::vector<MeshVertex> wall = {
        {-40, -40, 20, 0, 0}, {40, -40, 20, 0, 0}, {40, 40, 20, 0, 0}, {-40, 40, 20, 0, 0}};
    scene.meshes.push_back(quantiseMesh(0, wall, {0, 2, 1, 0, 3, 2}, false));
    scene.lights.push_back({{0, 0, 5}, {1, 0.8f, 0.6f}, 2});
    const Vec3 eyeKeys[2] = {{-2, 0, 0}, {2, 0, 0}};
    const Vec3 targetKeys[2] = {{0, 0, 20}, {0, 1, 20}};
    const Vec3 lightKeys[2] = {{-5, -5, 5}, {5, 5, 5}};
    // Each path is numbered by the paths already added, so eye, target and light become 0, 1 and
    // 2; all three take the same step.
    for (const Vec3* keys : {eyeKeys, targetKeys, lightKeys})
        scene.paths.push_back({uint8_t(scene.paths.size()), {keys[0], keys[1]}, {showSteps}});

    SongSpec song{1000.0f, {}};
    TrackSpec track{0, 0, 10, 100, 100, 0, {{1.0f, 0, 40}, {2.0f, 0, 10}}, {}};
    for (uint8_t i = 0; i < notes; ++i)
        track.notes.push_back({0, uint8_t("cdefgah"[i % 7]), 1, 4});
    song.tracks.push_back(track);

    std::vector<uint8_t> blob;
    writeScene(blob, scene);
    writeSong(blob, song);
    blob.push_back(0);
    return blob;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
