// The scene language: textures, materials, primitives, lights and paths in a
// commented, line-based text, compiled into a SceneSpec.
#pragma once

#include <string>
#include <vector>

#include "content/chapter_section.h"
#include "content/content_writer.h"

struct CompiledScene {
    SceneSpec records;
    std::vector<std::string> meshSources;  // per mesh: "scene.txt:40 pillar", for messages
    std::vector<std::string> lightSources; // per light: "scene.txt:439: light 'blue'", for messages
    std::vector<std::string> pathNames;    // per path, as the source names it
    std::vector<std::string> pathSources;  // per path: "scene.txt:9: path 'target'", for messages
    std::vector<std::string> warnings;     // "scene.txt:12: ...": compiled all the same
    // Panels whose back the eye sees and never their front: kept apart, since
    // an eye shut inside a shape explains them better.
    std::vector<std::string> panelWarnings;
    std::vector<bool> solidMeshes;         // per mesh: a closed shape, with an inside
    std::vector<ChapterSpec> chapters;     // in the order they play, each before the flight's end
    uint32_t stepsPerBar = 18;             // key steps of 240 units in one bar
    float scale = 1;                       // of every length: the records hold scaled units, sources unscaled
};

// Throws AuthoringError ("file:line: what") on anything it cannot compile or
// the format cannot hold.
CompiledScene compileScene(const std::string& file, const std::string& text);
