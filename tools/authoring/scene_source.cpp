// Compiler of the scene language. One statement per line; a texture grid's
// colour and row lines and a path's key and arc lines follow their header.
#include "tools/authoring/scene_source.h"

#include <algorithm>
#include <cmath>

#include "tools/authoring/scene_compiler.h"
#include "tools/authoring/segment_hits.h"
#include "tools/authoring/show_checks.h"
#include "tools/authoring/textures.h"

namespace {

// The bounds given to parseList are infinite so that the loop below makes the range check: a
// fraction, a negative and a value above 31 then all get the one message about whole numbers 0-31.
// The check has to come before the casts, since converting a negative or oversized double to
// uint32_t is undefined.
uint16_t texelColour(const SourceLine& line, const std::string& token)
{
    std::vector<double> c = parseList(line, token, "colour", 3, -HUGE_VAL, HUGE_VAL);
    for (double v : c)
        if (v < 0 || v > 31 || v != std::floor(v))
            failAt(line, "colour '" + token + "': channels are whole numbers 0-31");
    return paletteColour(uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2]));
}

// Takes every token from index `from` to the end of the line as a colour, so nothing else may
// follow the list. A `from` at or past the end gives an empty list, which is refused like one of
// more than 255.
std::vector<uint16_t> texelColours(const SourceLine& line, size_t from)
{
    std::vector<uint16_t> colours;
    for (size_t i = from; i < line.tokens.size(); ++i)
        colours.push_back(texelColour(line, line.tokens[i]));
    if (colours.empty() || colours.size() > 255)
        failAt(line, line.tokens[0] + ": 1-255 colours needed, " + std::to_string(colours.size()) + " given");
    return colours;
}

// Three channels of 0-15, from the option or, when it is absent, from the fallback text. Both take
// the same route through the parser, so a fallback must itself be a valid colour such as "0,0,0".
std::vector<uint32_t> nibbles(Options& options, const char* name, const std::string& fallback)
{
    const std::string token = options.getOr(name, fallback);
    std::vector<double> c = parseList(*options.line, token, name, 3, -HUGE_VAL, HUGE_VAL);
    std::vector<uint32_t> result;
    for (double v : c) {
        if (v < 0 || v > 15 || v != std::floor(v))
            failAt(*options.line, std::string(name) + " '" + token + "': channels are whole numbers 0-15");
        result.push_back(uint32_t(v));
    }
    return result;
}

// Whatever part of the line a message concerns, it names the record:
// "scene.txt:12: material 'hot': lit '16,0,0': ...".
template <typename Read>
void readNamed(const SourceLine& line, Read read)
{
    try {
        read();
    } catch (const AuthoringError& error) {
        const std::string message = error.what();
        const std::string place = where(line) + ": ";
        // With fewer than two tokens there is no name to add, and tokens[1] below would be out of
        // range. A message that begins with another place, such as the header of an earlier block,
        // passes through unchanged.
        if (line.tokens.size() < 2 || message.rfind(place, 0) != 0)
            throw;
        const std::string name = printable(line.tokens[0] + " '" + line.tokens[1] + "'");
        if (message.find(name) != std::string::npos)
            throw;
        throw AuthoringError(place + name + ": " + message.substr(place.size()));
    }
}

// Messages name what they concern, outermost first: "scene.txt:12: sphere: ..."
// for a shape, "scene.txt:14: path 'eye': key: ..." for a line of a path.
template <typename Read>
void readWithin(const SourceLine& line, const std::vector<std::string>& names, Read read)
{
    // The names are tried from the last to the first, so the innermost is put in front first. With
    // names {"path 'eye'", "key"}, the text "bar 3 is not after ..." becomes "key: bar 3 ..." and
    // then "path 'eye': key: bar 3 ...". A text that already starts with "key:" gets only the path
    // in front.
    try {
        read();
    } catch (const AuthoringError& error) {
        const std::string message = error.what();
        const std::string place = where(line) + ": ";
        if (message.rfind(place, 0) != 0)
            throw;
        std::string rest = message.substr(place.size());
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            if (rest.rfind(*name + ":", 0) != 0)
                rest = *name + ": " + rest;
        throw AuthoringError(printable(place + rest));
    }
}

}  // namespace

// The words are gathered once, on the first call, and the same list is returned from then on. It
// includes the words that are valid only inside a block, so that a misspelt "colour" or "row" can
// be suggested too.
const std::vector<std::string>& sceneStatements()
{
    static const std::vector<std::string> statements = [] {
        // In this order, so that a tie between two suggestions goes the same way as ever.
        std::vector<std::string> words = {"bar", "scale", "texture", "material", "light", "path", "floor", "ceiling",
                                          "wall"};
        for (const std::string& shape : shapeKeywords())
            words.push_back(shape);
        words.insert(words.end(), {"key", "arc", "colour", "row", "chapter"});
        return words;
    }();
    return statements;
}

// Takes the lines in source order, and each may use only what earlier lines defined, except that a
// light may name a later path. The line must have at least one token, and it must outlive the
// compiler, because the drafts and line lists keep its address rather than a copy.
void SceneCompiler::statement(const SourceLine& line)
{
    const std::string& word = line.tokens[0];
    // Lines that belong to an open block are handled before closeBlock(). Any other statement,
    // even an unknown one, ends the block first, so a grid with too few rows is reported when the
    // next statement arrives, but under the grid's own header.
    if (block == Block::Grid && (word == "colour" || word == "row"))
        return gridLine(line);
    if (block == Block::Path && (word == "key" || word == "arc"))
        return readWithin(line, {printable("path '" + paths.back().name + "'"), word}, [&] { pathLine(line); });
    closeBlock();
    if (word == "bar") {
        if (line.tokens.size() != 2)
            failAt(line, "bar: one value, the path time units of a bar");
        // The range and the multiple of 240 together leave 1 to 255 steps per bar: 240 / 240 = 1
        // and 61200 / 240 = 255. A bar of 1920 units gives 8.
        uint32_t units = parseRange(line, line.tokens[1], "bar", 240, 61200);
        if (units % 240 != 0)
            failAt(line, "bar " + line.tokens[1] + " is not a whole number of 240-unit key steps");
        if (barLine)
            failAt(line, "bar: given twice (first on line " + std::to_string(barLine->number) + ")");
        // Keys are read in bars as they come: a later bar would leave them on the old one.
        if (!paths.empty())
            failAt(line, "bar: must come before any path (path '" + paths.front().name + "' is on line " +
                             std::to_string(paths.front().header->number) + ")");
        barLine = &line;
        result.stepsPerBar = units / 240;
    } else if (word == "scale") {
        if (line.tokens.size() != 2)
            failAt(line, "scale: one value, the factor for every length");
        // Meshes, path points and light positions are multiplied by worldScale as they are read,
        // so a later change would leave one scene in two scales. Textures and materials hold no
        // lengths and may come before it.
        if (!result.records.meshes.empty() || !paths.empty() || !lights.empty())
            failAt(line, "scale: must come before any shape, path or light");
        worldScale = float(parseNumberIn(line, line.tokens[1], "scale", SCALE_LOW, SCALE_HIGH));
    } else if (word == "texture") {
        readNamed(line, [&] { texture(line); });
    } else if (word == "material") {
        readNamed(line, [&] { material(line); });
    } else if (word == "light") {
        readNamed(line, [&] { light(line); });
    } else if (word == "path") {
        readNamed(line, [&] { path(line); });
    } else if (word == "chapter") {
        chapter(line);
    } else if (word == "floor" || word == "ceiling" || word == "wall") {
        // The sink for shapes and panels may be called many times within one statement, and an
        // error from any of those calls passes through this wrapper and gets the statement's word
        // in front.
        readWithin(line, {word}, [&] { panel(line); });
    } else if (const ShapeKind* shape = findShapeKind(word)) {
        readWithin(line, {word}, [&] { object(line, *shape); });
    } else {
        const std::string foreign = foreignCharacter(word);
        if (!foreign.empty())
            failAt(line, "unknown statement '" + word + "': it holds " + foreign);
        const std::vector<std::string>& score = scoreStatements();
        const bool ofScore = std::find(score.begin(), score.end(), word) != score.end();
        const std::string hint = block == Block::None && (word == "key" || word == "arc" || word == "row")
                                     ? " outside a path or grid texture"
                                 : ofScore ? ": it is a statement of the score language; is a score given as the scene?"
                                           : didYouMean(word, sceneStatements());
        failAt(line, "unknown statement '" + word + "'" + hint);
    }
}

// The material is looked up before the shape is read, so an unknown material is reported before
// any option is parsed and before any mesh is added.
void SceneCompiler::object(const SourceLine& line, const ShapeKind& kind)
{
    const uint8_t material = findMaterial(line);
    readShape(line, kind, [&](ShapeMesh mesh) { addMesh(line, material, std::move(mesh), kind.solid); });
}

// Panels go in as not solid. Their facing is kept beside the meshes, because the check against the
// camera must wait until the eye's path has been sampled, which may be many lines later.
void SceneCompiler::panel(const SourceLine& line)
{
    const uint8_t material = findMaterial(line);
    PanelFacing facing = readPanel(line, [&](ShapeMesh mesh) { addMesh(line, material, std::move(mesh), false); });
    // The reader works in source units, while meshes and path positions are scaled, so the point
    // and edges are scaled to match. `front` can stay as it is: its length cancels out in one use,
    // and only the sign of a dot product counts in the other.
    facing.point = facing.point * worldScale;
    facing.edge1 = facing.edge1 * worldScale;
    facing.edge2 = facing.edge2 * worldScale;
    panels.push_back({where(line) + ": " + line.tokens[0], facing});
}

// Finding a material also marks it as used, which is what warnUnused() looks at later. Materials
// must be defined above the shape that wears them, since the lookup is made at once.
uint8_t SceneCompiler::findMaterial(const SourceLine& line)
{
    if (line.tokens.size() < 2)
        failAt(line, line.tokens[0] + ": a material expected");
    auto found = materials.find(line.tokens[1]);
    if (found == materials.end())
        failAt(line, line.tokens[0] + ": no material '" + line.tokens[1] + "' defined before");
    materialUsed.insert(found->second);
    return found->second;
}

// Takes one mesh from source units to its quantised record. The scale is applied before welding
// and quantising, so both work on the final lengths, and a shape that survives at one scale may be
// refused at a smaller one.
void SceneCompiler::addMesh(const SourceLine& line, uint8_t material, ShapeMesh mesh, bool solid)
{
    for (MeshVertex& v : mesh.vertices) {
        v.x *= worldScale;
        v.y *= worldScale;
        v.z *= worldScale;
    }
    weld(mesh);
    const std::string source = where(line) + " " + line.tokens[0];
    // Both counts are taken after weld(), so the limit applies to what it leaves rather than to
    // what the shape built. Three indices make a triangle.
    if (mesh.vertices.size() > 65535 || mesh.indices.size() / 3 > 65535)
        failAt(line, line.tokens[0] + ": " + std::to_string(mesh.vertices.size()) + " vertices and " +
                         std::to_string(mesh.indices.size() / 3) + " triangles, a mesh holds at most 65535 of each");
    if (result.records.meshes.size() >= 65535)
        failAt(line, line.tokens[0] + ": the format holds at most 65535 meshes");
    // The running total covers the whole scene and counts triangles before the flat ones are
    // dropped, so it can be higher than the number finally stored. It is checked for each mesh,
    // which ends a statement with many copies at the first one over the limit.
    triangles += mesh.indices.size() / 3;
    if (triangles > TRIANGLE_LIMIT)
        failAt(line, line.tokens[0] + ": the scene would hold more than " + std::to_string(TRIANGLE_LIMIT) +
                         " triangles");
    // A material without a texture holds 255. There are at most 255 textures, so their indices end
    // at 254 and the comparison is false for 255 even when the list is full.
    const bool textured = result.records.materials[material].textureIndex < result.records.textures.size();
    MeshSpec quantised = quantiseMesh(material, mesh.vertices, mesh.indices, textured);
    dropFlatTriangles(quantised);
    // Dropping flat triangles may leave nothing. An empty mesh is refused rather than skipped, so
    // that a shape the author wrote cannot vanish without a word.
    if (quantised.indices.empty())
        failAt(line, line.tokens[0] + ": too small to keep a triangle once quantised");
    // These three lists run in parallel: entry i of each describes mesh i. Add to all of them
    // together, after the last check that can fail.
    result.records.meshes.push_back(std::move(quantised));
    result.meshSources.push_back(source);
    result.solidMeshes.push_back(solid);
}

// Checks and stores the block that is open, if there is one. finish() calls it as well, because
// the last block of a source has no statement after it to end it.
void SceneCompiler::closeBlock()
{
    if (block == Block::Grid) {
        // gridLine() already refuses a row beyond the height, so a mismatch here means that rows
        // are missing.
        if (grid.rows.size() != grid.height)
            failAt(*grid.header, "texture '" + grid.name + "': " + std::to_string(grid.rows.size()) + " rows for height " +
                                     std::to_string(grid.height));
        TextureSpec texture{grid.width, grid.height, grid.palette, {}};
        // Turns symbols into palette indices, row by row. Each symbol in a row is known and no
        // symbol is given twice, both checked in gridLine(), so exactly one index is pushed per
        // character and the texels come to width x height.
        for (const std::string& row : grid.rows)
            for (char symbol : row)
                for (size_t i = 0; i < grid.symbols.size(); ++i)
                    if (grid.symbols[i] == symbol)
                        texture.texels.push_back(uint8_t(i));
        addTexture(*grid.header, std::move(texture), grid.colourLines);
    } else if (block == Block::Path) {
        const PathDraft& path = paths.back();
        if (path.points.size() < 2)
            failAt(*path.header, "path '" + path.name + "': at least two keys needed");
        // Times count key steps from the start of the show, so a path has to begin at 0 to have a
        // position from the first instant.
        if (path.points.front().time != 0)
            failAt(*path.header, "path '" + path.name + "': the first key must be at bar 0");
        // Inner keys may fall between two steps, but the last may not. With 8 steps to a bar, a
        // last key at bar 1.5 is step 12 and passes, while bar 1.1 is step 8.8 and is refused.
        double end = path.points.back().time;
        if (end != std::floor(end))
            failAt(*path.header, "path '" + path.name + "': the last key falls between two key steps");
        // Counted before sampling, so that a far last key costs nothing.
        const uint64_t keys = (uint64_t(end) + path.every - 1) / path.every + 1;
        if (keys > 65535)
            failAt(*path.header, "path '" + path.name + "': " + std::to_string(keys) +
                                     " keys, a path holds at most 65535");
        // Only one path is open at a time and it is stored before the next begins, so paths[i] and
        // result.records.paths[i] are the same path. finish() relies on this when it turns a
        // light's path name into an index.
        PathSpec sampled = samplePath(uint8_t(paths.size() - 1), path.points, path.every);
        result.records.paths.push_back(std::move(sampled));
    }
    // Without this reset, the next call would store the same grid or path a second time.
    block = Block::None;
}

// Reads a whole texture from one line, except for a grid, which only opens a block here and is
// built in closeBlock() once its colours and rows are in.
void SceneCompiler::texture(const SourceLine& line)
{
    if (line.tokens.size() < 5)
        failAt(line, "texture: 'texture NAME KIND WIDTH HEIGHT ...' expected");
    const std::string& name = line.tokens[1];
    if (textures.count(name))
        failAt(line, "texture '" + name + "' defined twice");
    if (result.records.textures.size() >= 255)
        failAt(line, "texture '" + name + "': the format holds at most 255 textures");
    const std::string& kind = line.tokens[2];
    const uint8_t width = uint8_t(parseRange(line, line.tokens[3], "width", 1, 255));
    const uint8_t height = uint8_t(parseRange(line, line.tokens[4], "height", 1, 255));
    // The index is handed out before the texture is stored. It still comes out right for a grid,
    // because the grid is stored by closeBlock() before any later statement can add another
    // texture. textureLines grows in step, so its positions are texture indices too.
    textures[name] = uint8_t(result.records.textures.size());
    textureLines.push_back(&line);
    if (kind == "grid") {
        if (line.tokens.size() != 5)
            failAt(line, "texture grid: nothing may follow the height");
        grid = GridDraft{&line, name, width, height, {}, {}, {}, {}};
        block = Block::Grid;
        return;
    }
    const std::vector<std::string> flags{"horizontal"};
    // Colours are a list, so they come last: "colours A B C".
    size_t coloursAt = line.tokens.size();
    // There is no break, so the last "colours" on the line is the one that counts.
    for (size_t i = 5; i < line.tokens.size(); ++i)
        if (line.tokens[i] == "colours")
            coloursAt = i;
    if (coloursAt == line.tokens.size())
        failAt(line, "texture '" + name + "': 'colours' expected last");
    // The options are parsed from a copy cut off before "colours", because the list after that
    // word is not made of option names and values.
    SourceLine head = line;
    head.tokens.resize(coloursAt);
    Options options = parseOptions(head, 5, flags);
    std::vector<uint16_t> colours = texelColours(line, coloursAt + 1);
    TextureSpec texture;
    if (kind == "checker") {
        if (colours.size() != 2)
            failAt(line, "checker: two colours expected");
        texture = makeChecker(width, height, options.countOr("cell", 1, 1, 255), colours[0], colours[1]);
    } else if (kind == "stripes") {
        texture = makeStripes(width, height, options.countOr("band", 1, 1, 255), colours, options.has("horizontal"));
        if (options.has("horizontal"))
            options.get("horizontal");
    } else if (kind == "bricks") {
        auto [bw, bh] = countPair(line, options.get("brick"), "brick", 255);
        const uint16_t mortar = texelColour(line, options.get("mortar"));
        // The mortar takes a palette entry as well: 254 brick colours and the mortar make 255, the
        // most that texelColours() allows a plain list.
        if (colours.size() > 254)
            failAt(line, "texture bricks: at most 254 brick colours besides the mortar");
        texture = makeBricks(width, height, bw, bh, mortar, colours);
    } else {
        failAt(line, "texture: unknown kind '" + kind + "' (grid, checker, stripes or bricks)");
    }
    options.finish();
    addTexture(line, std::move(texture), {});
}

// Every texture is stored through here, whether drawn as a grid or generated, and gets the same
// two checks. Both only warn. `colourLines` is empty for a generated texture; for a grid it holds
// one line per palette entry, in the same order.
void SceneCompiler::addTexture(const SourceLine& line, TextureSpec texture,
                               const std::vector<const SourceLine*>& colourLines)
{
    // Marked by palette index, not by colour value: two entries of the same colour count
    // separately, and one of them can be reported while the other shows.
    std::vector<bool> shown(texture.palette.size(), false);
    for (uint8_t texel : texture.texels)
        shown[texel] = true;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i])
            continue;
        // A palette colour holds red in the lowest five bits, then green, then blue. The value
        // 3137 is 1 + 2 x 32 + 3 x 1024 and reads "1,2,3".
        const uint16_t c = texture.palette[i];
        const std::string colour =
            std::to_string(c & 31) + "," + std::to_string(c >> 5 & 31) + "," + std::to_string(c >> 10 & 31);
        if (!colourLines.empty())
            result.warnings.push_back(where(*colourLines[i]) + ": texture '" + line.tokens[1] + "': symbol '" +
                                      colourLines[i]->tokens[1] + "' is in no row, so its colour never shows");
        else
            result.warnings.push_back(where(line) + ": texture '" + line.tokens[1] + "': colour '" + colour +
                                      "' falls on no texel, so it never shows: make the texture larger or its "
                                      "cells, bands or bricks smaller");
        // Only the first unseen colour is reported, so a small texture with a long list gives one
        // warning and not dozens.
        break;
    }
    bool black = true;
    for (uint8_t texel : texture.texels)
        black = black && texture.palette[texel] == 0;
    if (black)
        result.warnings.push_back(where(line) + ": texture '" + line.tokens[1] +
                                  "': every texel is 0,0,0, and a texture multiplies the material's colour: what "
                                  "wears it renders black; give it a colour above 0");
    result.records.textures.push_back(std::move(texture));
}

// Handles one colour or row line of the open grid. A row is checked against the colours known so
// far, so a symbol's colour line must stand above the first row that uses it.
void SceneCompiler::gridLine(const SourceLine& line)
{
    if (line.tokens[0] == "colour") {
        // This test comes first because a character outside ASCII takes several bytes in UTF-8 and
        // would otherwise get only the general message from the size test below.
        if (line.tokens.size() == 3 && !foreignCharacter(line.tokens[1]).empty())
            failAt(line, "colour: symbol '" + line.tokens[1] + "' is " + foreignCharacter(line.tokens[1]) +
                             ": a symbol is one ASCII character");
        if (line.tokens.size() < 3)
            failAt(line, "colour: 'colour SYMBOL R,G,B' expected ('#' starts a comment, so it cannot be a symbol)");
        if (line.tokens.size() != 3 || line.tokens[1].size() != 1)
            failAt(line, "colour: 'colour SYMBOL R,G,B' expected");
        const char symbol = line.tokens[1][0];
        for (char known : grid.symbols)
            if (known == symbol)
                failAt(line, std::string("colour: symbol '") + symbol + "' given twice");
        if (grid.symbols.size() >= 255)
            failAt(line, "texture '" + grid.name + "': a palette holds at most 255 colours");
        // symbols, colourLines and palette grow together, so position i in each belongs to the
        // same colour. closeBlock() uses the position as the texel, and addTexture() uses it to
        // find the line to blame.
        grid.symbols.push_back(symbol);
        grid.colourLines.push_back(&line);
        grid.palette.push_back(texelColour(line, line.tokens[2]));
        return;
    }
    if (line.tokens.size() != 2)
        failAt(line, "row: one word of symbols expected");
    const std::string& row = line.tokens[1];
    // The size is counted in bytes, which equals the number of symbols only because a symbol is a
    // single ASCII character. A row with any other character fails here or in the loop below.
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

// Reads a material, with every option optional: the colours fall back to black, glow and exponent
// to 0. A texture it names must already be defined, because its index is stored straight away.
void SceneCompiler::material(const SourceLine& line)
{
    if (line.tokens.size() < 2)
        failAt(line, "material: a name expected");
    const std::string& name = line.tokens[1];
    if (materials.count(name))
        failAt(line, "material '" + name + "' defined twice");
    if (result.records.materials.size() >= 255)
        failAt(line, "material '" + name + "': the format holds at most 255 materials");
    Options options = parseOptions(line, 2);
    std::vector<uint32_t> shadow = nibbles(options, "shadow", "0,0,0");
    std::vector<uint32_t> lit = nibbles(options, "lit", "0,0,0");
    // The highlight falls back to the text of lit, not to black. Shading adds highlight - lit, so
    // a material with lit 8,4,2 and no highlight adds 0,0,0 instead of darkening the surface.
    const std::string litText = options.getOr("lit", "0,0,0");
    std::vector<uint32_t> highlight = nibbles(options, "highlight", litText);
    const uint32_t glow = options.countOr("glow", 0, 0, 15);
    const uint32_t exponent = options.countOr("exponent", 0, 0, 15);
    // 255 stands for no texture; real indices end at 254.
    uint8_t texture = 255;
    if (options.has("texture")) {
        const std::string& textureName = options.get("texture");
        auto found = textures.find(textureName);
        if (found == textures.end())
            failAt(line, "material '" + name + "': no texture '" + textureName + "' defined before");
        texture = found->second;
        textureUsed.insert(texture);
    }
    options.finish();
    warnUnseenColours(line, options, shadow, lit, highlight, glow, exponent);
    // The index is the position the record is about to take, so it must be read before the push.
    // materialLines keeps the same order for warnUnused().
    materials[name] = uint8_t(result.records.materials.size());
    materialLines.push_back(&line);
    // The spare place beside each colour carries a number: glow goes with shadow and exponent with
    // highlight.
    result.records.materials.push_back({colourWord(shadow[0], shadow[1], shadow[2], glow),
                                     colourWord(lit[0], lit[1], lit[2]),
                                     colourWord(highlight[0], highlight[1], highlight[2], exponent), texture});
}

// Colours that can never reach the picture, and a lit colour that leaves the
// surface black: a glowing material shows only lit x (1 + glow), and the
// others add (lit - shadow) and (highlight - lit) under each light.
void SceneCompiler::warnUnseenColours(const SourceLine& line, Options& options, const std::vector<uint32_t>& shadow,
                                      const std::vector<uint32_t>& lit, const std::vector<uint32_t>& highlight,
                                      uint32_t glow, uint32_t exponent)
{
    const std::string name = where(line) + ": material '" + line.tokens[1] + "': ";
    const bool dark = lit[0] == 0 && lit[1] == 0 && lit[2] == 0;
    // A glowing material leaves by the return below, since the comparisons between shadow, lit and
    // highlight further down mean nothing for it.
    if (glow != 0) {
        if (dark)
            result.warnings.push_back(name + "glow " + std::to_string(glow) +
                                      " without 'lit': a glowing material shines with lit x (1 + glow), and lit is "
                                      "0,0,0: it renders black; write 'lit R,G,B'");
        for (const char* unused : {"shadow", "highlight", "exponent"})
            if (options.has(unused)) {
                result.warnings.push_back(name + "'" + unused +
                                          "' with glow: a glowing material shows only lit x (1 + glow), never its "
                                          "shadow or highlight; leave them out");
                break;
            }
        return;
    }
    // A black lit colour gets its own message and skips the comparison with shadow. Otherwise lit
    // 0,0,0 with shadow 2,2,2 would be reported as too dark, which hides the likelier cause, a
    // missing lit.
    if (dark) {
        result.warnings.push_back(name + "no 'lit' colour (0,0,0): under a light it turns black" +
                                  (options.has("texture") ? ", and the texture multiplies that black" : "") +
                                  "; write 'lit R,G,B', its colour under a white light");
    } else if (lit[0] < shadow[0] || lit[1] < shadow[1] || lit[2] < shadow[2]) {
        result.warnings.push_back(name + "lit '" + options.getOr("lit", "0,0,0") + "' is darker than shadow '" +
                                  options.getOr("shadow", "0,0,0") +
                                  "' in a channel: a light darkens it; write lit at least as bright as shadow");
    }
    const bool flat = highlight == lit;  // given or not: shading adds highlight - lit
    if (options.has("highlight") && exponent == 0)
        result.warnings.push_back(name + "highlight without 'exponent': exponent 0 draws no highlight; write "
                                         "'exponent N' (1-15, higher is narrower)");
    else if (exponent != 0 && !options.has("highlight") && flat)
        result.warnings.push_back(name + "exponent " + std::to_string(exponent) +
                                  " with a highlight no brighter than lit: nothing shows; write 'highlight R,G,B' "
                                  "brighter than lit");
    else if (exponent != 0 && (highlight[0] < lit[0] || highlight[1] < lit[1] || highlight[2] < lit[2]))
        result.warnings.push_back(name + "highlight '" + options.getOr("highlight", "") + "' is darker than lit '" +
                                  options.getOr("lit", "0,0,0") +
                                  "' in a channel: the highlight darkens it; write highlight at least as bright as lit");
}

// Keeps the light as a draft. A fixed position is final here, but a path name is resolved only in
// finish(), so a light may be written above the path it follows.
void SceneCompiler::light(const SourceLine& line)
{
    if (line.tokens.size() < 2)
        failAt(line, "light: a name expected");
    if (lights.size() >= 255)
        failAt(line, "light '" + line.tokens[1] + "': the format holds at most 255 lights");
    for (const LightDraft& other : lights)
        if (other.line->tokens[1] == line.tokens[1])
            failAt(line, "light '" + line.tokens[1] + "' defined twice (first on line " +
                             std::to_string(other.line->number) + ")");
    Options options = parseOptions(line, 2);
    LightDraft draft{&line, {}, {}};
    const std::string& colour = options.get("colour");
    // The wide limit is an error and the narrower range 0-2 only a warning, so negative and very
    // strong lights remain possible. One warning is enough even if several channels are outside.
    draft.record.colour = parseVec3(line, colour, "colour", -LIGHT_COLOUR_LIMIT, LIGHT_COLOUR_LIMIT);
    for (float channel : {draft.record.colour.x, draft.record.colour.y, draft.record.colour.z})
        if (channel < 0 || channel > 2) {
            result.warnings.push_back(where(line) + ": light '" + line.tokens[1] + "': colour '" + colour +
                                      "' has a channel outside 0-2 (1 is a white light at full strength)");
            break;
        }
    if (draft.record.colour.x == 0 && draft.record.colour.y == 0 && draft.record.colour.z == 0)
        result.warnings.push_back(where(line) + ": light '" + line.tokens[1] + "': colour '" + colour +
                                  "' lights nothing; write a colour like 1,1,1 (white at full strength)");
    // The two are equal when both are given or neither is, and both cases are refused. From here
    // on, an empty pathName means that the light stands still.
    if (options.has("path") == options.has("at"))
        failAt(line, "light '" + line.tokens[1] + "': either 'path NAME' or 'at X,Y,Z'");
    if (options.has("at"))
        draft.record.position = parseVec3(line, options.get("at"), "at") * worldScale;
    else
        draft.pathName = options.get("path");
    options.finish();
    lights.push_back(draft);
}

// Opens a path whose key and arc lines follow. The order of paths matters: the first is the
// camera's eye and the second its target, whatever they are called.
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
    const uint32_t every = options.countOr("every", 1, 1, 255);
    options.finish();
    // paths, pathNames and pathSources grow together and share their indices. The sampled record
    // follows later, from closeBlock().
    paths.push_back({&line, line.tokens[1], every, {}});
    result.pathNames.push_back(line.tokens[1]);
    result.pathSources.push_back(where(line) + ": path '" + line.tokens[1] + "'");
    block = Block::Path;
}

// Adds the points of one key or arc line to the newest path. Both go through addPoint, which keeps
// the times strictly increasing, and an arc is simply a run of keys along a circle.
void SceneCompiler::pathLine(const SourceLine& line)
{
    PathDraft& path = paths.back();
    auto addPoint = [&](double bar, Vec3 position) {
        // Time is counted in key steps and may be a fraction: with 8 steps to a bar, bar 2.25 is
        // step 18 and bar 2.3 is step 18.4.
        const double time = bar * result.stepsPerBar;
        // An arc may start where the previous key stands: the same point once.
        if (!path.points.empty() && time == path.points.back().time) {
            // The gap is measured after scaling and compared squared, so points closer than 0.1
            // scaled units count as the same. The earlier point is kept and the new one dropped,
            // which lets one arc continue from another despite rounding in the sine and cosine.
            const Vec3 gap = position * worldScale - path.points.back().position;
            if (dot(gap, gap) < 0.01f)
                return;
        }
        // An arc at the previous key's bar starting elsewhere would jump there.
        if (line.tokens[0] == "arc" && !path.points.empty() && time == path.points.back().time) {
            auto pointText = [](Vec3 p) {
                // Rounds to three decimals. Adding 0.0 turns a negative zero into a plain one, so
                // that -0.0001 is not printed as "-0".
                auto rounded = [](float v) { return numberText(std::round(v * 1000.0) / 1000.0 + 0.0); };
                return rounded(p.x) + "," + rounded(p.y) + "," + rounded(p.z);
            };
            // The stored position is divided by the scale again, so that both points in the
            // message are in the units the author wrote.
            failAt(line, "arc: it starts at bar " + numberText(bar) + " at " + pointText(position) +
                             ", not where the previous key stands then (" +
                             pointText(path.points.back().position * (1.0f / worldScale)) +
                             "): leave the key out, or move it to the arc's start");
        }
        // A second key at the same bar but at another place ends up here too, because the test
        // refuses equal times as well as earlier ones.
        if (!path.points.empty() && time <= path.points.back().time)
            failAt(line, line.tokens[0] + ": bar " + numberText(bar) + " is not after the previous key (bar " +
                             numberText(path.points.back().time / result.stepsPerBar) + ")");
        path.points.push_back({time, position * worldScale});
    };
    if (line.tokens[0] == "key") {
        if (line.tokens.size() != 3)
            failAt(line, "key: 'key BAR X,Y,Z' expected");
        addPoint(parseNumberIn(line, line.tokens[1], "bar", 0, BAR_LIMIT), parseVec3(line, line.tokens[2], "position"));
        return;
    }
    // arc FROM TO centre X,Y,Z radius R from DEGREES to DEGREES [rise DY]
    if (line.tokens.size() < 4)
        failAt(line, "arc: 'arc BAR BAR centre X,Y,Z radius R from A to B' expected");
    const double first = parseNumberIn(line, line.tokens[1], "bar", 0, BAR_LIMIT);
    const double last = parseNumberIn(line, line.tokens[2], "bar", 0, BAR_LIMIT);
    // With equal bars all the arc's points would fall at one time, and with reversed bars time
    // would run backwards.
    if (last <= first)
        failAt(line, "arc: the second bar must come after the first");
    Options options = parseOptions(line, 3);
    const Vec3 centre = parseVec3(line, options.get("centre"), "centre");
    const double radius = options.positive("radius");
    const double from = options.number("from", -DEGREE_LIMIT, DEGREE_LIMIT);
    const double to = options.number("to", -DEGREE_LIMIT, DEGREE_LIMIT);
    const double rise = options.numberOr("rise", 0);
    options.finish();
    // At most 30 degrees between points keeps the curve close to the circle.
    const uint32_t pieces = std::max<uint32_t>(1, uint32_t(std::ceil(std::fabs(to - from) / 30.0)));
    // Both ends are included, so n pieces give n + 1 points. Bar, angle and height all advance by
    // the same share, which makes the speed along the arc even.
    for (uint32_t i = 0; i <= pieces; ++i) {
        const double share = double(i) / pieces;
        // The circle lies level, in x and z: 0 degrees is on the +x side of the centre and 90
        // degrees on the +z side. A `to` below `from` turns the other way.
        const double angle = (from + (to - from) * share) * PI / 180.0;
        addPoint(first + (last - first) * share,
                 {float(centre.x + radius * std::cos(angle)), float(centre.y + rise * share),
                  float(centre.z + radius * std::sin(angle))});
    }
}

// chapter NAME... at BAR: the name may be several words; the last "at" ends it.
void SceneCompiler::chapter(const SourceLine& line)
{
    const std::vector<std::string>& tokens = line.tokens;
    if (tokens.size() < 4 || tokens[tokens.size() - 2] != "at")
        failAt(line, "chapter: 'chapter NAME at BAR' expected (NAME may be several words)");
    std::string name;
    // Joins the words between "chapter" and the final "at" with single spaces. "chapter The at
    // Hall at 12" has six tokens, of which 1 to 3 form the name "The at Hall".
    for (size_t i = 1; i + 2 < tokens.size(); ++i)
        name += (i == 1 ? "" : " ") + tokens[i];
    const std::string quoted = printable("chapter '" + name + "'");
    const std::string problem = chapterNameProblem(name);
    if (!problem.empty())
        failAt(line, quoted + ": " + problem);
    // The comparison can treat two different spellings as the same name, so the message adds the
    // earlier spelling when it is not identical.
    for (const ChapterDraft& other : chapters)
        if (sameChapterName(other.name, name))
            failAt(line, quoted + ": named twice (first on line " + std::to_string(other.line->number) +
                             (other.name == name ? "" : ", as '" + other.name + "'") + ")");
    if (chapters.size() >= CHAPTER_LIMIT)
        failAt(line, quoted + ": the format holds at most " + std::to_string(CHAPTER_LIMIT) + " chapters");
    const double bar = parseNumberIn(line, tokens.back(), "bar", 0, BAR_LIMIT);
    // Refused rather than sorted: the source then reads in the order the show plays.
    if (!chapters.empty() && bar <= chapters.back().bar) {
        const ChapterDraft& before = chapters.back();
        failAt(line, quoted + " at bar " + numberText(bar) +
                         (bar == before.bar ? ": chapter '" + before.name + "' (line " +
                                                  std::to_string(before.line->number) + ") starts there too"
                                            : " comes before chapter '" + before.name + "' (line " +
                                                  std::to_string(before.line->number) + ", bar " +
                                                  numberText(before.bar) +
                                                  "): write chapters in the order they play"));
    }
    chapters.push_back({&line, name, bar});
}

// After the paths, whose bar is then known for certain and whose eye sets the show's length.
void SceneCompiler::finishChapters()
{
    const uint32_t flightEnd = pathEnd(result.records.paths[0]);
    const double unitsPerBar = result.stepsPerBar * 240.0;
    for (const ChapterDraft& draft : chapters) {
        // With 8 steps to a bar, a bar is 8 x 240 = 1920 units, so bar 2.5 starts at 4800. Units
        // at or beyond the end of the flight are refused, which also keeps the casts to uint32_t
        // in range.
        const double units = std::round(draft.bar * unitsPerBar);
        if (units >= flightEnd)
            failAt(*draft.line, "chapter '" + draft.name + "' at bar " + numberText(draft.bar) + " (" +
                                    numberText(units / CHAPTER_UNITS_PER_SECOND) +
                                    " s) is not before the end of the camera's flight, at bar " +
                                    numberText(flightEnd / unitsPerBar) + " (" +
                                    numberText(flightEnd / CHAPTER_UNITS_PER_SECOND) + " s)");
        // Bars that differ can still round to the same unit: at 1920 units to a bar, bars 1 and
        // 1.0001 both become 1920.
        if (!result.chapters.empty() && uint32_t(units) == result.chapters.back().startUnits)
            failAt(*draft.line, "chapter '" + draft.name + "' at bar " + numberText(draft.bar) +
                                    " starts at the same instant as the chapter before it");
        result.chapters.push_back({draft.name, uint32_t(units)});
    }
    if (!chapters.empty() && chapters.front().bar > 0)
        result.warnings.push_back(where(*chapters.front().line) + ": chapter '" + chapters.front().name +
                                  "' at bar " + numberText(chapters.front().bar) + ": the show's first " +
                                  numberText(result.chapters.front().startUnits / CHAPTER_UNITS_PER_SECOND) +
                                  " s belong to no chapter; start one at bar 0");
}

// Makes the checks that need the whole source and resolves what was left open. The order counts:
// closeBlock() stores a path that is still open, the number of paths is checked next, and only
// then may the panel and chapter checks read the eye's path.
void SceneCompiler::finish()
{
    closeBlock();
    result.scale = worldScale;
    if (paths.size() < 2)
        throw AuthoringError("scene: " + std::to_string(paths.size()) +
                             " paths, the camera needs two (its eye, then its target)");
    if (result.records.meshes.empty())
        throw AuthoringError(file + ": no shape (floor, wall, box, sphere, ...): every picture would be black");
    if (lights.empty())
        result.warnings.push_back(file + ": no light: only glowing materials show, every other surface stays dark");
    warnBackFacingPanels();
    finishChapters();
    for (const LightDraft& draft : lights) {
        LightSpec light = draft.record;
        if (draft.pathName.empty()) {
            light.pathIndex = LIGHT_STANDS_STILL;
        } else {
            // A linear search whose position is the answer: index i here is also the index of the
            // sampled path. Reaching the end means that no path has the name.
            size_t index = 0;
            while (index < paths.size() && paths[index].name != draft.pathName)
                ++index;
            if (index == paths.size())
                failAt(*draft.line, "light '" + draft.line->tokens[1] + "': no path '" + draft.pathName + "'");
            if (index >= LIGHT_PATH_LIMIT)
                failAt(*draft.line, "light '" + draft.line->tokens[1] + "': path '" + draft.pathName + "' is path " +
                                        std::to_string(index) + ", a light can follow only paths 0-" +
                                        std::to_string(LIGHT_PATH_LIMIT - 1));
            light.pathIndex = uint8_t(index);
            // The light starts at the first key of its path. That position is already scaled, as a
            // fixed light's is, so it must not be multiplied again.
            light.position = result.records.paths[index].positions.front();
        }
        result.records.lights.push_back(light);
        result.lightSources.push_back(where(*draft.line) + ": light '" + draft.line->tokens[1] + "'");
    }
    warnUnused();
}

// Reports what the scene defines but does not use. Lines are visited by index because the used
// sets hold indices, which match the order of definition.
void SceneCompiler::warnUnused()
{
    for (size_t t = 0; t < textureLines.size(); ++t)
        if (!textureUsed.count(uint8_t(t)))
            result.warnings.push_back(where(*textureLines[t]) + ": texture '" + textureLines[t]->tokens[1] +
                                      "' is used by no material: write 'texture " + textureLines[t]->tokens[1] +
                                      "' in one");
    for (size_t m = 0; m < materialLines.size(); ++m)
        if (!materialUsed.count(uint8_t(m)))
            result.warnings.push_back(where(*materialLines[m]) + ": material '" + materialLines[m]->tokens[1] +
                                      "' is used by no shape or panel");
    // The camera takes the first two paths, whatever their names; a light
    // written before the camera's target takes the target's place.
    std::string targetsLight;
    // Finds the first light that follows the second path. It is mentioned only when a later path
    // is left unused, as the two together suggest that the light's path was written before the
    // target; alone, a light on the target is no reason for a warning.
    for (const LightDraft& draft : lights)
        if (targetsLight.empty() && draft.pathName == paths[1].name)
            targetsLight = draft.line->tokens[1];
    // Starts at 2 because the camera uses paths 0 and 1 in any case.
    for (size_t p = 2; p < paths.size(); ++p) {
        bool followed = false;
        for (const LightDraft& draft : lights)
            followed = followed || draft.pathName == paths[p].name;
        if (followed)
            continue;
        std::string message = result.pathSources[p] + " is used by nothing: the first path is the camera's eye ('" +
                              paths[0].name + "'), the second its target ('" + paths[1].name +
                              "'), and no light follows it";
        if (!targetsLight.empty())
            message += "; light '" + targetsLight + "' follows the target: if '" + paths[p].name +
                       "' is the target, write it second";
        result.warnings.push_back(message);
    }
}

namespace {

// Eye positions and points of a panel tried when the eye is behind it all along.
constexpr size_t BACK_LOOKS = 64;
constexpr float PANEL_POINTS[5][2] = {{0.5f, 0.5f}, {0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.25f}, {0.75f, 0.75f}};

// Whether the eye, at one of its keys, sees a point of the panel's back: a
// panel behind the eye but hidden by others (a wall of the next room) is
// never seen at all.
bool backIsSeen(const SceneSpec& scene, const std::vector<Vec3>& eye, const PanelFacing& panel)
{
    // A vector 0.01 long pointing away from the front. It moves the tried points just behind the
    // panel, so that the panel's own surface does not block the line from an eye on its back side.
    const Vec3 away = panel.front * (-0.01f / std::sqrt(dot(panel.front, panel.front)));
    // At most 64 eye positions with 5 points each, so one panel costs no more than 320 line tests
    // however long the path is.
    const size_t looks = std::min(eye.size(), BACK_LOOKS);
    for (size_t look = 0; look < looks; ++look) {
        // Spreads the looks evenly over the keys, first and last included: for 127 keys it takes
        // every second one, 126 x look / 63. A single key is handled apart, since looks - 1 would
        // then be a division by zero.
        const Vec3 at = eye[looks == 1 ? 0 : (eye.size() - 1) * look / (looks - 1)];
        // A negative result from firstHit is taken as a clear line. One clear line is enough, so
        // the search ends there.
        for (const auto& share : PANEL_POINTS)
            if (firstHit(scene, at, panel.point + panel.edge1 * share[0] + panel.edge2 * share[1] + away) < 0)
                return true;
    }
    return false;
}

}  // namespace

// Warns about a panel when no key of the eye lies on its front side and its back is in view from
// at least one tried position. Only keys are tested, not the flight between them.
void SceneCompiler::warnBackFacingPanels()
{
    const std::vector<Vec3>& eye = result.records.paths[0].positions;
    for (const PanelDraft& panel : panels) {
        const PanelFacing& facing = panel.facing;
        bool front = false;
        // The sign of the dot product tells the side. For a panel through the origin with front
        // 0,1,0, an eye at height 2 gives 2 and is in front, while an eye exactly in the plane
        // gives 0 and is not.
        for (const Vec3& at : eye)
            front = front || dot(at - facing.point, facing.front) > 0;
        // The side test is cheap and settles most questions first; the line tests against the
        // scene's meshes run only for panels the eye is never in front of.
        if (!front && backIsSeen(result.records, eye, facing))
            result.panelWarnings.push_back(panel.source + ": the camera's eye sees its back, never its front, " +
                                           "and a back renders black: did you mean '" + facing.turned + "'?");
    }
}

// Runs every line through one compiler and then finish(), which must come last. The first error
// leaves as an AuthoringError and no partial scene is returned.
CompiledScene compileScene(const std::string& file, const std::string& text)
{
    // Kept here, unchanged, until the compiler is done: the compiler stores pointers to these
    // lines for its messages, and a change to the vector could leave them dangling.
    const std::vector<SourceLine> lines = splitSource(file, text);
    SceneCompiler compiler;
    compiler.file = file;
    for (const SourceLine& line : lines)
        compiler.statement(line);
    compiler.finish();
    return std::move(compiler.result);
}
