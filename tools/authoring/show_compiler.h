// The whole show from its two sources: the scene and the score compiled,
// checked, and laid out as the content blob (scene, song, one zero byte, and
// the chapters when the scene names any).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/authoring/scene_source.h"
#include "tools/authoring/score_source.h"

struct ShowSource {
    std::string sceneFile, sceneText;
    std::string scoreFile, scoreText;
};

struct CompiledShow {
    CompiledScene scene;
    CompiledSong song;
    std::vector<uint8_t> blob;
    std::vector<std::string> warnings;  // of the scene, the score and the show, in that order
    int32_t mixPeak = 0;                // largest magnitude of the synthesised mix
};

// Throws AuthoringError naming the object and the limit when the content
// breaks a limit of the format, when the camera's eye would pass through a
// surface, or when the synthesised mix would wrap; nothing is produced then.
CompiledShow compileShow(const ShowSource& source);

// The first key step at which the camera's eye (path 0), moving in a straight
// line from key to key, crosses a triangle of the quantised meshes, with the
// mesh's source; empty when it never does.
std::string findCameraCollision(const CompiledScene& scene);

// Refusal when the camera's target comes within a small distance of its eye
// at any key step; empty when it never does.
std::string findBlindCamera(const CompiledScene& scene);

// "scene.txt:13 box: ..." when the camera's eye stays inside one closed
// shape all along its flight; empty otherwise.
std::string findEnclosingShape(const CompiledScene& scene);

// A few lines of counts: textures, materials, meshes, triangles, lights,
// each path with its keys and its length in bars and seconds, tracks and
// notes, lengths, the mix's peak.
std::string describeShow(const CompiledShow& show);
