// Small sources for the authoring tests: a minimal valid scene, a one-track
// score, and helpers that compile them with a line changed or added.
#pragma once

#include <string>

#include "tools/authoring/scene_source.h"
#include "tools/authoring/score_source.h"
#include "tools/authoring/source_text.h"

// One room-sized floor, a box, a light on a path, and the camera's two paths.
inline std::string minimalScene()
{
    return "texture check checker 4 4 cell 2 colours 0,0,0 31,31,31\n"
           "material floor shadow 1,1,1 lit 8,8,8 texture check\n"
           "material plain shadow 1,1,1 lit 8,8,8 highlight 15,15,15 exponent 4\n"
           "floor floor from -10,-10 to 10,10 y 0 tiles 2,2\n"
           "box plain at 0,0,0 size 2,2,2\n"
           "path eye every 3\n"
           "key 0 0,5,-8\n"
           "key 1 0,5,-6\n"
           "path target\n"
           "key 0 0,1,0\n"
           "key 1 0,1,0\n"
           "light lamp colour 1,1,1 path eye\n";
}

inline std::string minimalScore()
{
    return "whole 1920\n"
           "track lead\n"
           "envelope start 0 attack 10 hold 20 release 30\n"
           "partial 1 amplitude 20\n"
           "notes c1/4 e1/4 g1/2 |\n";
}

// The message of the AuthoringError the source throws, or "" when it compiles.
inline std::string sceneError(const std::string& text)
{
    try {
        compileScene("scene.txt", text);
    } catch (const AuthoringError& error) {
        return error.what();
    }
    return "";
}

inline std::string scoreError(const std::string& text)
{
    try {
        compileScore("score.txt", text);
    } catch (const AuthoringError& error) {
        return error.what();
    }
    return "";
}
