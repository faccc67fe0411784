// Compiler of the scene language. One statement per line; a texture grid's
// colour and row lines and a path's key and arc lines follow their header.
#include "tools/authoring/scene_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/authoring/curves.h"
#include "tools/authoring/shapes.h"
#include "tools/authoring/source_text.h"
#include "tools/authoring/textures.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// A light on path 6 would stand still: the format reserves that index.
constexpr size_t LIGHT_PATH_LIMIT = LIGHT_STANDS_STILL;

struct GridDraft {
    const SourceLine* header = nullptr;
    std::string name;
    uint8_t width = 0, height = 0;
    std::vector<char> symbols;
    std::vector<uint16_t> palette;
    std::vector<std::string> rows;
};

struct PathDraft {
    const SourceLine* header = nullptr;
    std::string name;
    uint32_t every = 1;
    std::vector<ControlPoint> points;
};

struct LightDraft {
    const SourceLine* line = nullptr;
    LightSpec spec;
    std::string pathName;  // empty: stands still
};

struct SceneCompiler {
    CompiledScene result;
    std::map<std::string, uint8_t> textures, materials;
    std::vector<std::string> lightNames;
    GridDraft grid;
    float worldScale = 1;  // every length of geometry, paths and lights is multiplied by it
    std::vector<PathDraft> paths;
    std::vector<LightDraft> lights;
    enum class Block { None, Grid, Path } block = Block::None;

    void statement(const SourceLine& line);
    void closeBlock();
    void texture(const SourceLine& line);
    void gridLine(const SourceLine& line);
    void material(const SourceLine& line);
    void light(const SourceLine& line);
    void path(const SourceLine& line);
    void pathLine(const SourceLine& line);
    void object(const SourceLine& line);
    void panel(const SourceLine& line);
    void addMesh(const SourceLine& line, uint8_t material, ShapeMesh mesh);
    void finish();
};

uint16_t texelColour(const SourceLine& line, const std::string& token)
{
    std::vector<double> c = parseList(line, token, "colour", 3);
    for (double v : c)
        if (v < 0 || v > 31 || v != std::floor(v))
            failAt(line, "colour '" + token + "': channels are whole numbers 0-31");
    return paletteColour(uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2]));
}

std::vector<uint16_t> texelColours(const SourceLine& line, size_t from)
{
    std::vector<uint16_t> colours;
    for (size_t i = from; i < line.tokens.size(); ++i)
        colours.push_back(texelColour(line, line.tokens[i]));
    if (colours.empty() || colours.size() > 255)
        failAt(line, line.tokens[0] + ": 1-255 colours needed, " + std::to_string(colours.size()) + " given");
    return colours;
}

std::vector<uint32_t> nibbles(Options& options, const char* name, const std::string& fallback)
{
    const std::string token = options.getOr(name, fallback);
    std::vector<double> c = parseList(*options.line, token, name, 3);
    std::vector<uint32_t> result;
    for (double v : c) {
        if (v < 0 || v > 15 || v != std::floor(v))
            failAt(*options.line, std::string(name) + " '" + token + "': channels are whole numbers 0-15");
        result.push_back(uint32_t(v));
    }
    return result;
}

double number(Options& options, const char* name) { return parseNumber(*options.line, options.get(name), name); }

double numberOr(Options& options, const char* name, double fallback)
{
    return options.has(name) ? number(options, name) : fallback;
}

uint32_t countOr(Options& options, const char* name, uint32_t fallback, uint32_t low, uint32_t high)
{
    return options.has(name) ? parseRange(*options.line, options.get(name), name, low, high) : fallback;
}

double positive(Options& options, const char* name)
{
    double value = number(options, name);
    if (value <= 0)
        failAt(*options.line, std::string(name) + " must be above 0");
    return value;
}

Vec3 positiveSize(Options& options)
{
    Vec3 size = parseVec3(*options.line, options.get("size"), "size");
    if (size.x <= 0 || size.y <= 0 || size.z <= 0)
        failAt(*options.line, "size: every extent must be above 0");
    return size;
}

// "a,b" of counts within limits.
std::pair<uint32_t, uint32_t> countPair(const SourceLine& line, const std::string& token, const char* what,
                                        uint32_t high)
{
    std::vector<double> v = parseList(line, token, what, 2);
    for (double x : v)
        if (x < 1 || x > high || x != std::floor(x))
            failAt(line, std::string(what) + " '" + token + "': whole numbers 1-" + std::to_string(high));
    return {uint32_t(v[0]), uint32_t(v[1])};
}

void SceneCompiler::statement(const SourceLine& line)
{
    const std::string& word = line.tokens[0];
    if (block == Block::Grid && (word == "colour" || word == "row"))
        return gridLine(line);
    if (block == Block::Path && (word == "key" || word == "arc"))
        return pathLine(line);
    closeBlock();
    if (word == "bar") {
        if (line.tokens.size() != 2)
            failAt(line, "bar: one value, the path time units of a bar");
        uint32_t units = parseRange(line, line.tokens[1], "bar", 240, 61200);
        if (units % 240 != 0)
            failAt(line, "bar " + line.tokens[1] + " is not a whole number of 240-unit key steps");
        result.stepsPerBar = units / 240;
    } else if (word == "scale") {
        if (line.tokens.size() != 2)
            failAt(line, "scale: one value, the factor for every length");
        if (!result.spec.meshes.empty() || !paths.empty() || !lights.empty())
            failAt(line, "scale: must come before any shape, path or light");
        worldScale = float(parseNumber(line, line.tokens[1], "scale"));
        if (worldScale <= 0)
            failAt(line, "scale must be above 0");
    } else if (word == "texture") {
        texture(line);
    } else if (word == "material") {
        material(line);
    } else if (word == "light") {
        light(line);
    } else if (word == "path") {
        path(line);
    } else if (word == "floor" || word == "ceiling" || word == "wall") {
        panel(line);
    } else if (word == "box" || word == "steps" || word == "pyramid" || word == "pillar" || word == "ring" ||
               word == "sphere" || word == "arch" || word == "vault") {
        object(line);
    } else {
        failAt(line, "unknown statement '" + word + "'");
    }
}

void SceneCompiler::closeBlock()
{
    if (block == Block::Grid) {
        if (grid.rows.size() != grid.height)
            failAt(*grid.header, "texture '" + grid.name + "': " + std::to_string(grid.rows.size()) + " rows for height " +
                                     std::to_string(grid.height));
        TextureSpec texture{grid.width, grid.height, grid.palette, {}};
        for (const std::string& row : grid.rows)
            for (char symbol : row)
                for (size_t i = 0; i < grid.symbols.size(); ++i)
                    if (grid.symbols[i] == symbol)
                        texture.texels.push_back(uint8_t(i));
        result.spec.textures.push_back(std::move(texture));
    } else if (block == Block::Path) {
        const PathDraft& path = paths.back();
        if (path.points.size() < 2)
            failAt(*path.header, "path '" + path.name + "': at least two keys needed");
        if (path.points.front().time != 0)
            failAt(*path.header, "path '" + path.name + "': the first key must be at bar 0");
        double end = path.points.back().time;
        if (end != std::floor(end))
            failAt(*path.header, "path '" + path.name + "': the last key falls between two key steps");
        PathSpec spec = samplePath(uint8_t(paths.size() - 1), path.points, path.every);
        if (spec.positions.size() > 65535)
            failAt(*path.header, "path '" + path.name + "': " + std::to_string(spec.positions.size()) +
                                     " keys, a path holds at most 65535");
        result.spec.paths.push_back(std::move(spec));
    }
    block = Block::None;
}

void SceneCompiler::texture(const SourceLine& line)
{
    if (line.tokens.size() < 5)
        failAt(line, "texture: 'texture NAME KIND WIDTH HEIGHT ...' expected");
    const std::string& name = line.tokens[1];
    if (textures.count(name))
        failAt(line, "texture '" + name + "' defined twice");
    if (result.spec.textures.size() >= 255)
        failAt(line, "texture '" + name + "': the format holds at most 255 textures");
    const std::string& kind = line.tokens[2];
    const uint8_t width = uint8_t(parseRange(line, line.tokens[3], "width", 1, 255));
    const uint8_t height = uint8_t(parseRange(line, line.tokens[4], "height", 1, 255));
    textures[name] = uint8_t(result.spec.textures.size());
    if (kind == "grid") {
        if (line.tokens.size() != 5)
            failAt(line, "texture grid: nothing may follow the height");
        grid = GridDraft{&line, name, width, height, {}, {}, {}};
        block = Block::Grid;
        return;
    }
    const std::vector<std::string> flags{"horizontal"};
    // Colours are a list, so they come last: "colours A B C".
    size_t coloursAt = line.tokens.size();
    for (size_t i = 5; i < line.tokens.size(); ++i)
        if (line.tokens[i] == "colours")
            coloursAt = i;
    if (coloursAt == line.tokens.size())
        failAt(line, "texture '" + name + "': 'colours' expected last");
    SourceLine head = line;
    head.tokens.resize(coloursAt);
    Options options = parseOptions(head, 5, flags);
    std::vector<uint16_t> colours = texelColours(line, coloursAt + 1);
    TextureSpec texture;
    if (kind == "checker") {
        if (colours.size() != 2)
            failAt(line, "texture checker: two colours expected");
        texture = makeChecker(width, height, countOr(options, "cell", 1, 1, 255), colours[0], colours[1]);
    } else if (kind == "stripes") {
        texture = makeStripes(width, height, countOr(options, "band", 1, 1, 255), colours, options.has("horizontal"));
        if (options.has("horizontal"))
            options.get("horizontal");
    } else if (kind == "bricks") {
        auto [bw, bh] = countPair(line, options.get("brick"), "brick", 255);
        const uint16_t mortar = texelColour(line, options.get("mortar"));
        if (colours.size() > 254)
            failAt(line, "texture bricks: at most 254 brick colours besides the mortar");
        texture = makeBricks(width, height, bw, bh, mortar, colours);
    } else {
        failAt(line, "texture: unknown kind '" + kind + "' (grid, checker, stripes or bricks)");
    }
    options.finish();
    result.spec.textures.push_back(std::move(texture));
}

void SceneCompiler::gridLine(const SourceLine& line)
{
    if (line.tokens[0] == "colour") {
        if (line.tokens.size() != 3 || line.tokens[1].size() != 1)
            failAt(line, "colour: 'colour SYMBOL R,G,B' expected");
        const char symbol = line.tokens[1][0];
        for (char known : grid.symbols)
            if (known == symbol)
                failAt(line, std::string("colour: symbol '") + symbol + "' given twice");
        if (grid.symbols.size() >= 255)
            failAt(line, "texture '" + grid.name + "': a palette holds at most 255 colours");
        grid.symbols.push_back(symbol);
        grid.palette.push_back(texelColour(line, line.tokens[2]));
        return;
    }
    if (line.tokens.size() != 2)
        failAt(line, "row: one word of symbols expected");
    const std::string& row = line.tokens[1];
    if (row.size() != grid.width)
        failAt(line, "row: " + std::to_string(row.size()) + " symbols for width " + std::to_string(grid.width));
    for (char symbol : row) {
        bool known = false;
        for (char s : grid.symbols)
            known = known || s == symbol;
        if (!known)
            failAt(line, std::string("row: symbol '") + symbol + "' has no colour");
    }
    if (grid.rows.size() >= grid.height)
        failAt(line, "row: more rows than the height " + std::to_string(grid.height));
    grid.rows.push_back(row);
}

void SceneCompiler::material(const SourceLine& line)
{
    if (line.tokens.size() < 2)
        failAt(line, "material: a name expected");
    const std::string& name = line.tokens[1];
    if (materials.count(name))
        failAt(line, "material '" + name + "' defined twice");
    if (result.spec.materials.size() >= 255)
        failAt(line, "material '" + name + "': the format holds at most 255 materials");
    Options options = parseOptions(line, 2);
    std::vector<uint32_t> shadow = nibbles(options, "shadow", "0,0,0");
    std::vector<uint32_t> lit = nibbles(options, "lit", "0,0,0");
    const std::string litText = options.getOr("lit", "0,0,0");
    std::vector<uint32_t> highlight = nibbles(options, "highlight", litText);
    const uint32_t glow = countOr(options, "glow", 0, 0, 15);
    const uint32_t exponent = countOr(options, "exponent", 0, 0, 15);
    uint8_t texture = 255;
    if (options.has("texture")) {
        const std::string& textureName = options.get("texture");
        auto found = textures.find(textureName);
        if (found == textures.end())
            failAt(line, "material '" + name + "': no texture '" + textureName + "' defined before");
        texture = found->second;
    }
    options.finish();
    materials[name] = uint8_t(result.spec.materials.size());
    result.spec.materials.push_back({colourWord(shadow[0], shadow[1], shadow[2], glow),
                                     colourWord(lit[0], lit[1], lit[2]),
                                     colourWord(highlight[0], highlight[1], highlight[2], exponent), texture});
}

void SceneCompiler::light(const SourceLine& line)
{
    if (line.tokens.size() < 2)
        failAt(line, "light: a name expected");
    if (lights.size() >= 255)
        failAt(line, "light '" + line.tokens[1] + "': the format holds at most 255 lights");
    Options options = parseOptions(line, 2);
    LightDraft draft{&line, {}, {}};
    draft.spec.colour = parseVec3(line, options.get("colour"), "colour");
    if (options.has("path") == options.has("at"))
        failAt(line, "light '" + line.tokens[1] + "': either 'path NAME' or 'at X,Y,Z'");
    if (options.has("at"))
        draft.spec.position = parseVec3(line, options.get("at"), "at") * worldScale;
    else
        draft.pathName = options.get("path");
    options.finish();
    lights.push_back(draft);
}

void SceneCompiler::path(const SourceLine& line)
{
    if (line.tokens.size() < 2)
        failAt(line, "path: a name expected");
    for (const PathDraft& other : paths)
        if (other.name == line.tokens[1])
            failAt(line, "path '" + line.tokens[1] + "' defined twice");
    if (paths.size() >= 255)
        failAt(line, "path '" + line.tokens[1] + "': the format holds at most 255 paths");
    Options options = parseOptions(line, 2);
    const uint32_t every = countOr(options, "every", 1, 1, 255);
    options.finish();
    paths.push_back({&line, line.tokens[1], every, {}});
    block = Block::Path;
}

void SceneCompiler::pathLine(const SourceLine& line)
{
    PathDraft& path = paths.back();
    auto addPoint = [&](double bar, Vec3 position) {
        const double time = bar * result.stepsPerBar;
        // An arc may start where the previous key stands: the same point once.
        if (!path.points.empty() && time == path.points.back().time) {
            const Vec3 gap = position * worldScale - path.points.back().position;
            if (dot(gap, gap) < 0.01f)
                return;
        }
        if (!path.points.empty() && time <= path.points.back().time)
            failAt(line, line.tokens[0] + ": bar " + std::to_string(bar) + " is not after the previous key");
        path.points.push_back({time, position * worldScale});
    };
    if (line.tokens[0] == "key") {
        if (line.tokens.size() != 3)
            failAt(line, "key: 'key BAR X,Y,Z' expected");
        addPoint(parseNumber(line, line.tokens[1], "bar"), parseVec3(line, line.tokens[2], "position"));
        return;
    }
    // arc FROM TO centre X,Y,Z radius R from DEGREES to DEGREES [rise DY]
    if (line.tokens.size() < 4)
        failAt(line, "arc: 'arc BAR BAR centre X,Y,Z radius R from A to B' expected");
    const double first = parseNumber(line, line.tokens[1], "bar");
    const double last = parseNumber(line, line.tokens[2], "bar");
    if (last <= first)
        failAt(line, "arc: the second bar must come after the first");
    Options options = parseOptions(line, 3);
    const Vec3 centre = parseVec3(line, options.get("centre"), "centre");
    const double radius = positive(options, "radius");
    const double from = number(options, "from"), to = number(options, "to");
    const double rise = numberOr(options, "rise", 0);
    options.finish();
    // At most 30 degrees between points keeps the curve close to the circle.
    const uint32_t pieces = std::max<uint32_t>(1, uint32_t(std::ceil(std::fabs(to - from) / 30.0)));
    for (uint32_t i = 0; i <= pieces; ++i) {
        const double share = double(i) / pieces;
        const double angle = (from + (to - from) * share) * PI / 180.0;
        addPoint(first + (last - first) * share,
                 {float(centre.x + radius * std::cos(angle)), float(centre.y + rise * share),
                  float(centre.z + radius * std::sin(angle))});
    }
}

uint8_t findMaterial(const std::map<std::string, uint8_t>& materials, const SourceLine& line)
{
    if (line.tokens.size() < 2)
        failAt(line, line.tokens[0] + ": a material expected");
    auto found = materials.find(line.tokens[1]);
    if (found == materials.end())
        failAt(line, line.tokens[0] + ": no material '" + line.tokens[1] + "' defined before");
    return found->second;
}

ShapeMesh buildShape(const std::string& kind, Options& options)
{
    if (kind == "box")
        return makeBox(positiveSize(options));
    if (kind == "steps")
        return makeSteps(positiveSize(options), countOr(options, "levels", 3, 1, 40));
    if (kind == "pyramid")
        return makePyramid(positiveSize(options));
    if (kind == "pillar") {
        const bool plain = options.has("plain");
        if (plain)
            options.get("plain");
        return makePillar(positive(options, "radius"), positive(options, "height"), countOr(options, "sides", 12, 3, 64),
                          !plain);
    }
    if (kind == "ring") {
        auto [around, across] = countPair(*options.line, options.getOr("segments", "24,8"), "segments", 64);
        if (around < 3 || across < 3)
            failAt(*options.line, "segments: at least 3 each way");
        return makeRing(positive(options, "radius"), positive(options, "tube"), around, across);
    }
    if (kind == "sphere") {
        auto [around, down] = countPair(*options.line, options.getOr("segments", "12,8"), "segments", 64);
        if (around < 3 || down < 2)
            failAt(*options.line, "segments: at least 3 around and 2 down");
        return makeSphere(positive(options, "radius"), around, down);
    }
    if (kind == "arch")
        return makeArch(positive(options, "width"), positive(options, "height"), positive(options, "depth"),
                        positive(options, "thickness"), countOr(options, "segments", 8, 2, 64));
    return makeVault(positive(options, "width"), positive(options, "wall"), positive(options, "length"),
                     countOr(options, "segments", 8, 2, 64));
}

void SceneCompiler::object(const SourceLine& line)
{
    const uint8_t material = findMaterial(materials, line);
    Options options = parseOptions(line, 2, {"plain"});
    Placement placement;
    placement.at = parseVec3(line, options.getOr("at", "0,0,0"), "at");
    placement.turn = numberOr(options, "turn", 0);
    placement.tilt = numberOr(options, "tilt", 0);
    const uint32_t count = countOr(options, "count", 1, 1, 1000);
    const Vec3 step = parseVec3(line, options.getOr("step", "0,0,0"), "step");
    // A vault is cut along its length into pieces, each a mesh of its own.
    const uint32_t pieces = line.tokens[0] == "vault" ? countOr(options, "tiles", 1, 1, 1000) : 1;
    ShapeMesh shape = buildShape(line.tokens[0], options);
    options.finish();
    for (uint32_t copy = 0; copy < count; ++copy) {
        Placement here = placement;
        here.at = placement.at + step * float(copy);
        if (pieces == 1) {
            ShapeMesh mesh = shape;
            place(mesh, here);
            addMesh(line, material, std::move(mesh));
            continue;
        }
        const double length = number(options, "length") / pieces;
        for (uint32_t piece = 0; piece < pieces; ++piece) {
            ShapeMesh mesh = makeVault(number(options, "width"), number(options, "wall"), length,
                                       countOr(options, "segments", 8, 2, 64));
            Placement part = here;
            const double turn = here.turn * PI / 180.0;
            part.at = here.at + Vec3{float(std::sin(turn) * length * piece), 0, float(std::cos(turn) * length * piece)};
            place(mesh, part);
            addMesh(line, material, std::move(mesh));
        }
    }
}

void SceneCompiler::panel(const SourceLine& line)
{
    const uint8_t material = findMaterial(materials, line);
    const std::string& kind = line.tokens[0];
    Options options = parseOptions(line, 2);
    std::vector<double> from = parseList(line, options.get("from"), "from", 2);
    std::vector<double> to = parseList(line, options.get("to"), "to", 2);
    auto [columns, rows] = countPair(line, options.getOr("tiles", "1,1"), "tiles", 255);
    // Skipped tiles leave openings: "C0-C1,R0-R1", several joined by '+'.
    std::vector<bool> skipped(size_t(columns) * rows, false);
    if (options.has("skip")) {
        std::string list = options.get("skip");
        size_t start = 0;
        while (start <= list.size()) {
            size_t plus = list.find('+', start);
            std::string part = list.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            unsigned c0, c1, r0, r1;
            char tail;
            if (std::sscanf(part.c_str(), "%u-%u,%u-%u%c", &c0, &c1, &r0, &r1, &tail) != 4 || c0 > c1 || r0 > r1 ||
                c1 >= columns || r1 >= rows)
                failAt(line, "skip '" + part + "': 'C0-C1,R0-R1' within the tiles expected");
            for (unsigned r = r0; r <= r1; ++r)
                for (unsigned c = c0; c <= c1; ++c)
                    skipped[size_t(r) * columns + c] = true;
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
    }
    Vec3 corner, edge1, edge2;
    bool flip = false, fromTop = false;
    if (kind == "wall") {
        std::vector<double> y = parseList(line, options.get("y"), "y", 2);
        const std::string faces = options.get("faces");
        if (faces != "left" && faces != "right")
            failAt(line, "wall: faces 'left' or 'right' (seen walking from 'from' to 'to')");
        // Built from the top edge down, so that texture rows read top to
        // bottom; edge1 x down points to the right of the walk.
        corner = {float(from[0]), float(y[1]), float(from[1])};
        edge1 = {float(to[0] - from[0]), 0, float(to[1] - from[1])};
        edge2 = {0, float(y[0] - y[1]), 0};
        flip = faces == "left";
        fromTop = true;
    } else {
        const float y = float(parseNumber(line, options.get("y"), "y"));
        corner = {float(from[0]), y, float(from[1])};
        edge1 = {float(to[0] - from[0]), 0, 0};
        edge2 = {0, 0, float(to[1] - from[1])};
        // edge1 x edge2 points down when both run toward larger x and z.
        const bool up = cross(edge1, edge2).y > 0;
        flip = (kind == "floor") != up;
    }
    options.finish();
    if (dot(cross(edge1, edge2), cross(edge1, edge2)) == 0)
        failAt(line, kind + ": the panel has no area");
    const Vec3 step1 = edge1 * (1.0f / columns), step2 = edge2 * (1.0f / rows);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            if (!skipped[size_t(fromTop ? rows - 1 - r : r) * columns + c])
                addMesh(line, material, makeTile(corner + step1 * float(c) + step2 * float(r), step1, step2, flip));
}

// Quantisation can fold a thin triangle flat. A triangle without area has no
// plane: as a splitter candidate it would look coplanar with everything.
void dropFlatTriangles(MeshSpec& mesh)
{
    std::vector<uint32_t> kept;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint8_t* a = &mesh.positions[3 * mesh.indices[i]];
        const uint8_t* b = &mesh.positions[3 * mesh.indices[i + 1]];
        const uint8_t* c = &mesh.positions[3 * mesh.indices[i + 2]];
        const int64_t e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const int64_t e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const int64_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
        if (n[0] != 0 || n[1] != 0 || n[2] != 0)
            kept.insert(kept.end(), {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
    }
    // Keep only the vertices still used, in order of first use.
    std::vector<int64_t> renumber(mesh.positions.size() / 3, -1);
    std::vector<uint8_t> positions, texCoords;
    for (uint32_t& index : kept) {
        if (renumber[index] < 0) {
            renumber[index] = int64_t(positions.size() / 3);
            positions.insert(positions.end(), mesh.positions.begin() + 3 * index, mesh.positions.begin() + 3 * index + 3);
            if (!mesh.texCoords.empty())
                texCoords.insert(texCoords.end(), mesh.texCoords.begin() + 2 * index,
                                 mesh.texCoords.begin() + 2 * index + 2);
        }
        index = uint32_t(renumber[index]);
    }
    mesh.indices = std::move(kept);
    mesh.positions = std::move(positions);
    mesh.texCoords = std::move(texCoords);
}

void SceneCompiler::addMesh(const SourceLine& line, uint8_t material, ShapeMesh mesh)
{
    for (MeshVertex& v : mesh.vertices) {
        v.x *= worldScale;
        v.y *= worldScale;
        v.z *= worldScale;
    }
    weld(mesh);
    const std::string source = where(line) + " " + line.tokens[0];
    if (mesh.vertices.size() > 65535 || mesh.indices.size() / 3 > 65535)
        failAt(line, line.tokens[0] + ": " + std::to_string(mesh.vertices.size()) + " vertices and " +
                         std::to_string(mesh.indices.size() / 3) + " triangles, a mesh holds at most 65535 of each");
    if (result.spec.meshes.size() >= 65535)
        failAt(line, line.tokens[0] + ": the format holds at most 65535 meshes");
    const bool textured = result.spec.materials[material].textureIndex < result.spec.textures.size();
    MeshSpec quantised = quantiseMesh(material, mesh.vertices, mesh.indices, textured);
    dropFlatTriangles(quantised);
    if (quantised.indices.empty())
        failAt(line, line.tokens[0] + ": too small to keep a triangle once quantised");
    result.spec.meshes.push_back(std::move(quantised));
    result.meshSources.push_back(source);
}

void SceneCompiler::finish()
{
    closeBlock();
    if (paths.size() < 2)
        throw AuthoringError("scene: " + std::to_string(paths.size()) +
                             " paths, the camera needs two (its eye, then its target)");
    for (const LightDraft& draft : lights) {
        LightSpec spec = draft.spec;
        if (draft.pathName.empty()) {
            spec.pathIndex = LIGHT_STANDS_STILL;
        } else {
            size_t index = 0;
            while (index < paths.size() && paths[index].name != draft.pathName)
                ++index;
            if (index == paths.size())
                failAt(*draft.line, "light '" + draft.line->tokens[1] + "': no path '" + draft.pathName + "'");
            if (index >= LIGHT_PATH_LIMIT)
                failAt(*draft.line, "light '" + draft.line->tokens[1] + "': path '" + draft.pathName + "' is path " +
                                        std::to_string(index) + ", a light can follow only paths 0-" +
                                        std::to_string(LIGHT_PATH_LIMIT - 1));
            spec.pathIndex = uint8_t(index);
            spec.position = result.spec.paths[index].positions.front();
        }
        result.spec.lights.push_back(spec);
    }
}

}  // namespace

CompiledScene compileScene(const std::string& file, const std::string& text)
{
    const std::vector<SourceLine> lines = splitSource(file, text);
    SceneCompiler compiler;
    for (const SourceLine& line : lines)
        compiler.statement(line);
    compiler.finish();
    return std::move(compiler.result);
}
