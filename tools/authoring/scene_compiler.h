// What the scene compiler keeps while it reads: drafts of the blocks that
// span several lines, and the records made so far.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/authoring/curves.h"
#include "tools/authoring/scene_geometry.h"
#include "tools/authoring/scene_source.h"
#include "tools/authoring/source_text.h"

// A light on path 6 would stand still: the format reserves that index.
inline constexpr size_t LIGHT_PATH_LIMIT = LIGHT_STANDS_STILL;
// Ranges of the scene language's numbers besides lengths (LENGTH_LIMIT).
inline constexpr double SCALE_LOW = 0.01, SCALE_HIGH = 100;
inline constexpr double BAR_LIMIT = 10000;          // key times, in bars
inline constexpr double LIGHT_COLOUR_LIMIT = 16;    // refused beyond; warned outside 0-2
// The whole scene's triangles: thirty times the shipped show's, and few enough
// that the camera's collision check and the program's tree stay quick.
inline constexpr size_t TRIANGLE_LIMIT = 100000;

struct GridDraft {
    const SourceLine* header = nullptr;
    std::string name;
    uint8_t width = 0, height = 0;
    std::vector<char> symbols;
    std::vector<uint16_t> palette;
    std::vector<std::string> rows;
    std::vector<const SourceLine*> colourLines;  // per symbol
};

struct PathDraft {
    const SourceLine* header = nullptr;
    std::string name;
    uint32_t every = 1;
    std::vector<ControlPoint> points;
};

struct LightDraft {
    const SourceLine* line = nullptr;
    LightSpec record;
    std::string pathName;  // empty: stands still
};

struct ChapterDraft {
    const SourceLine* line = nullptr;
    std::string name;
    double bar = 0;
};

// A panel's front, kept to check it against the camera's flight.
struct PanelDraft {
    std::string source;  // "scene.txt:88: wall"
    PanelFacing facing;  // scaled
};

struct SceneCompiler {
    std::string file;
    CompiledScene result;
    const SourceLine* barLine = nullptr;
    std::vector<PanelDraft> panels;
    std::map<std::string, uint8_t> textures, materials;
    // Definitions by index, and which of them something uses: one used by
    // nothing never reaches the picture.
    std::vector<const SourceLine*> textureLines, materialLines;
    std::set<uint8_t> textureUsed, materialUsed;
    GridDraft grid;
    float worldScale = 1;
    size_t triangles = 0;  // every length of geometry, paths and lights is multiplied by it
    std::vector<PathDraft> paths;
    std::vector<LightDraft> lights;
    std::vector<ChapterDraft> chapters;
    enum class Block { None, Grid, Path } block = Block::None;

    void statement(const SourceLine& line);
    void closeBlock();
    void texture(const SourceLine& line);
    void gridLine(const SourceLine& line);
    void addTexture(const SourceLine& line, TextureSpec texture, const std::vector<const SourceLine*>& colourLines);
    void material(const SourceLine& line);
    void warnUnseenColours(const SourceLine& line, Options& options, const std::vector<uint32_t>& shadow,
                           const std::vector<uint32_t>& lit, const std::vector<uint32_t>& highlight, uint32_t glow,
                           uint32_t exponent);
    void light(const SourceLine& line);
    void path(const SourceLine& line);
    void pathLine(const SourceLine& line);
    void object(const SourceLine& line, const ShapeKind& kind);
    void panel(const SourceLine& line);
    uint8_t findMaterial(const SourceLine& line);
    void addMesh(const SourceLine& line, uint8_t material, ShapeMesh mesh, bool solid);
    void chapter(const SourceLine& line);
    void finish();
    void finishChapters();
    void warnBackFacingPanels();
    void warnUnused();
};
