// A tile's shadow queries answered in packets against the same queries asked
// one at a time as shading asks them: every answer, every walk, every found
// blocker, the cached blockers left behind and the colours shaded from them,
// on the shipped show's frames and on random clouds lit from inside.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "assets/content_blob.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "driver/animation.h"
#include "driver/startup.h"
#include "music/song.h"
#include "post/image.h"
#include "raytrace/camera_matrix.h"
#include "raytrace/ray_query.h"
#include "raytrace/shading.h"
#include "raytrace/tile_shadows.h"
#include "raytrace/tile_trace.h"
#include "cloud_fixture.h"

namespace {

using rtfixture::buildCloud;

// State that travels through the untyped context pointer of ShadowAnswers to askAndNote. It owns
// nothing: the scene, cache and list belong to the caller and must outlive the shade calls.
struct Noting {
    const Scene* scene;
    OccluderCache* cache;
    std::vector<ShadowAsk>* asks;
};

// Callback that shade reaches for each shadow query. It asks the query on its own, appends a
// record of it and returns the factor shading expects.
float askAndNote(void* context, uint32_t light, Vec3 point)
{
    Noting& noting = *static_cast<Noting*>(context);
    // A reference into the cache, so a blocker written through it carries over to the next query
    // for this light. The old pointer is therefore copied before the call, for the later
    // cachedBefore comparison.
    Triangle*& cached = noting.cache->occluder[light];
    Triangle* const before = cached;
    const ShadowOutcome outcome = askShadow(noting.scene->nodes[0], point, noting.scene->lights[light].position, cached);
    // The trailing members are plain fillers here; checkTiles compares none of them.
    noting.asks->push_back(
        {point, before, outcome.blocker, light, outcome.walked, outcome.shadowed, false, false, nullptr, nullptr, {}});
    return shadowFactorFor(outcome.shadowed);
}

// The queries shading the tile's hits asks, one at a time, in its order, and
// the colours it gives the hits.
std::vector<ShadowAsk> askedOneByOne(const Scene& scene, const TileQueries& queries, Tile tile, OccluderCache& cache,
                                     std::vector<Vec3>& colours)
{
    std::vector<ShadowAsk> asks;
    Noting noting = {&scene, &cache, &asks};
    // The caller reuses this vector from tile to tile, so colours of the previous tile have to go
    // first.
    colours.clear();
    for (uint32_t j = 0; j < tile.rows; ++j)
        for (uint32_t i = 0; i < tile.columns; ++i) {
            // Rows are TILE entries apart even when the tile has fewer columns: row 1 starts at
            // index TILE, not at tile.columns.
            const RayQuery& query = queries[j * TILE + i];
            // A miss asks nothing and adds no colour, so colours is indexed by hit, not by pixel.
            if (!query.hitTriangle)
                continue;
            const SurfaceHit hit = {surfacePoint(query), surfaceNormal(query), &query};
            colours.push_back(shade(scene, hit, *query.hitTriangle->material, ShadowAnswers{askAndNote, &noting}));
        }
    return asks;
}

// The hits shaded with the packets' answers must take the colours shading
// one query at a time gives them, bit for bit.
void checkShading(const Scene& scene, const TileQueries& queries, Tile tile, const TileShadows& shadows,
                  const std::vector<Vec3>& expected, const std::string& where)
{
    size_t hit = 0;
    // Start of the current hit's asks. asksEnd holds running ends: if the first two hits end at 3
    // and 5, they own asks 0 to 2 and 3 to 4. A miss leaves first alone.
    uint32_t first = 0;
    for (uint32_t j = 0; j < tile.rows; ++j)
        for (uint32_t i = 0; i < tile.columns; ++i) {
            const RayQuery& query = queries[j * TILE + i];
            if (!query.hitTriangle)
                continue;
            const uint32_t end = shadows.asksEnd[j * TILE + i];
            const SurfaceHit surface = {surfacePoint(query), surfaceNormal(query), &query};
            const Vec3 colour = shadeAnswered(scene, surface, *query.hitTriangle->material,
                                              shadows.asks.data() + first, shadows.asks.data() + end);
            // Guards the index below. A failed ASSERT leaves this function only; checkTiles
            // carries on with its own comparisons.
            ASSERT_LT(hit, expected.size()) << where;
            // Comparing bytes is stricter than comparing floats: 0 and -0 count as different,
            // while NaNs with the same bits count as equal.
            EXPECT_EQ(std::memcmp(&colour, &expected[hit++], sizeof colour), 0) << where << " pixel " << i << ", " << j;
            first = end;
        }
    EXPECT_EQ(hit, expected.size()) << where;
}

// Counts taken from the one-by-one answers, so that tests can prove both kinds of answer occurred.
// walked and cacheAnswered add up to asks; shadowed cuts across both.
struct Tally {
    uint32_t asks = 0, walked = 0, cacheAnswered = 0, shadowed = 0;
};

// Tiles answered both ways from the same cached blockers, which must stay equal.
void checkTiles(const Scene& scene, TileQueries* tiles, const Tile* tileShapes, uint32_t count, OccluderCache start,
                Tally& tally, const std::string& where)
{
    // Each way gets its own copy and keeps it through all tiles, so tile t starts from the
    // blockers tile t - 1 left. Sharing one cache would let the first way change what the second
    // sees.
    OccluderCache single = start, packets = start;
    TileShadows shadows;
    std::vector<Vec3> colours;
    for (uint32_t t = 0; t < count; ++t) {
        const std::vector<ShadowAsk> expected = askedOneByOne(scene, tiles[t], tileShapes[t], single, colours);
        answerTileShadows(shadows, scene, tiles[t], tileShapes[t], packets);
        const std::string tile = where + " tile " + std::to_string(t);
        checkShading(scene, tiles[t], tileShapes[t], shadows, colours, tile);
        // Both lists are indexed by the same a below, so unequal lengths must stop here.
        ASSERT_EQ(shadows.asks.size(), expected.size()) << tile;
        for (size_t a = 0; a < expected.size(); ++a) {
            const ShadowAsk& e = expected[a];
            const ShadowAsk& p = shadows.asks[a];
            const std::string ask = tile + " query " + std::to_string(a);
            ASSERT_EQ(p.light, e.light) << ask;
            ASSERT_EQ(std::memcmp(&p.point, &e.point, sizeof p.point), 0) << ask;
            // Checks the cache in the middle of the tile: a packet must have seen the blocker that
            // the earlier queries of the same light would have left, not just end with the right
            // one.
            ASSERT_EQ(p.cachedBefore, e.cachedBefore) << ask;
            ASSERT_EQ(p.walked, e.walked) << ask;
            ASSERT_EQ(p.blocker, e.blocker) << ask;
            ASSERT_EQ(p.shadowed, e.shadowed) << ask;
            ++tally.asks;
            tally.walked += e.walked;
            tally.cacheAnswered += !e.walked;
            tally.shadowed += e.shadowed;
        }
        // Stops at the first mismatch, since later tiles would start from different blockers and
        // report follow-on differences.
        for (uint32_t l = 0; l < scene.lightCount; ++l)
            ASSERT_EQ(packets.occluder[l], single.occluder[l]) << tile << " light " << l;
    }
}

struct ShowFrame {
    float fraction;  // of the camera's flight
    uint32_t width, height;
    float viewAspect;
};

// 37 and 23 are primes, so no tile side above 1 divides both and partial tiles get covered too.
const ShowFrame SHOW_FRAMES[] = {
    {0.1f, 80, 50, 1.0f}, {0.35f, 80, 50, 1.0f}, {0.6f, 200, 60, 200.0f / 120.0f},
    {0.85f, 80, 50, 1.0f}, {0.5f, 37, 23, 37.0f / 46.0f},
};

class ShippedShadows : public testing::TestWithParam<ShowFrame> {};

TEST_P(ShippedShadows, PacketsAnswerAsQueriesOneByOne)
{
    // Kept for the process, the song with it, as the show keeps them.
    struct Shipped {
        Scene scene;
        Song song;
        Shipped() { prepareContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song); }
    };
    // One load serves all parameter cases, so each finds the scene as the previous one left it.
    // Lights, render size and aspect are therefore set again below before any tile is made.
    static Shipped* shipped = new Shipped();
    Scene& scene = shipped->scene;
    const ShowFrame frame = GetParam();
    const Path& flight = scene.paths[0];
    // The last key time ends the flight; with a last key of 4000, a fraction of 0.35 gives time
    // 1400.
    const float time = float(flight.keyTimes[flight.keyCount - 1]) * frame.fraction;
    updateLights(scene, time);
    const CameraMatrix camera = cameraAt(scene, time).matrix;
    setRenderSize(scene, frame.width, frame.height);
    scene.viewAspect = frame.viewAspect;
    // The tile split is taken from the scene alone, so the render size must already be set.
    const uint32_t count = tileCount(scene);
    std::vector<TileQueries> tiles(count);
    std::vector<Tile> shapes(count);
    for (uint32_t index = 0; index < count; ++index) {
        shapes[index] = tileAt(scene, index);
        setUpTile(tiles[index], scene, camera, shapes[index]);
        traceTile(tiles[index], scene.nodes[0], shapes[index]);
    }
    Tally tally;
    checkTiles(scene, tiles.data(), shapes.data(), count, OccluderCache{}, tally, "frame");
    // Both kinds of answer, and walks that find blockers, for the test to mean anything.
    EXPECT_GT(tally.walked, 0u);
    EXPECT_GT(tally.cacheAnswered, 0u);
    // If shadowed queries outnumber cache answers, at least one came from a walk: 10 cache answers
    // and 11 shadowed queries leave one blocker that only a walk can have found.
    EXPECT_GT(tally.shadowed, tally.cacheAnswered);
}

INSTANTIATE_TEST_SUITE_P(Show, ShippedShadows, testing::ValuesIn(SHOW_FRAMES));

// The cloud lit by three lights inside it.
void buildLitCloud(Scene& scene, uint32_t seed, uint64_t designedWorkBudget)
{
    // One generator feeds the cloud first and the lights after it, so changing the order or number
    // of draws changes the scene a seed stands for.
    std::mt19937 random(seed);
    buildCloud(scene, random, 400, designedWorkBudget);
    std::uniform_real_distribution<float> place(-10.0f, 10.0f);
    scene.lightCount = 3;
    scene.lights = new Light[3]{};
    // Braced initialisers are evaluated left to right, so x, y and z are drawn in a fixed order
    // and a seed gives repeatable positions.
    for (uint32_t l = 0; l < 3; ++l)
        scene.lights[l].position = {place(random), place(random), place(random)};
}

// The parameter is the designedWorkBudget passed on to buildCloud; the same checks run at both of
// its extremes, 0 and UINT64_MAX.
class CloudShadows : public testing::TestWithParam<uint64_t> {};

// Tiles of rays from random eyes into random cones, the first tile starting
// from cached blockers picked at random.
TEST_P(CloudShadows, PacketsAnswerAsQueriesOneByOne)
{
    for (uint32_t seed : {1u, 2u}) {
        Scene scene;
        buildLitCloud(scene, seed, GetParam());
        // A second generator with its own seed keeps the rays independent of how many numbers
        // building the cloud uses up.
        std::mt19937 random(seed + 20);
        std::uniform_real_distribution<float> side(-1.0f, 1.0f);
        // Both bounds are inclusive, hence the - 1.
        std::uniform_int_distribution<uint32_t> pick(0, scene.triangleCount - 1);
        constexpr uint32_t TILES = 40;
        std::vector<TileQueries> tiles(TILES);
        std::vector<Tile> shapes(TILES, Tile{0, 0, TILE, TILE});
        for (uint32_t t = 0; t < TILES; ++t) {
            const Vec3 eye = {side(random) * 12.0f, side(random) * 12.0f, side(random) * 12.0f};
            const Vec3 axis = {side(random), side(random), side(random)};
            // Odd tiles get narrow cones, whose rays stay close together; even tiles get cones ten
            // times wider, whose rays scatter.
            const float spread = t % 2 ? 0.05f : 0.5f;
            for (RayQuery& query : tiles[t]) {
                const Vec3 direction = {axis.x + side(random) * spread, axis.y + side(random) * spread,
                                        axis.z + side(random) * spread};
                query = makeRayQuery(eye, direction, 100000000.0f);
            }
            // These rays come from random cones instead of setUpTile's camera, so they are traced
            // singly to fill in the hits.
            traceTileRayByRay(tiles[t], scene.nodes[0], shapes[t]);
        }
        OccluderCache start = {};
        // A random triangle may or may not block the first query of its light, so a cached blocker
        // that fails to answer gets exercised as well.
        for (uint32_t l = 0; l < scene.lightCount; ++l)
            start.occluder[l] = &scene.triangles[pick(random)];
        Tally tally;
        checkTiles(scene, tiles.data(), shapes.data(), TILES, start, tally, "seed " + std::to_string(seed));
        EXPECT_GT(tally.walked, 0u);
        EXPECT_GT(tally.cacheAnswered, 0u);
        EXPECT_GT(tally.shadowed, tally.cacheAnswered);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, CloudShadows, testing::Values(UINT64_MAX, uint64_t(0)),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                             // GoogleTest needs distinct names within a suite. Zero and nonzero
                             // are told apart here, so a second nonzero budget would need a name
                             // of its own.
                             return std::string(info.param ? "Designed" : "BoxBins");
                         });

}  // namespace
