// The packet walk against the single walk over the whole designed show:
// every primary query of every tile of every frame, and the shadow query of
// every hit towards every light, in packets of eight, must find the same
// triangle at the same bestT, bit for bit.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <vector>

#include "assets/content_blob.h"
#include "bsp/bsp_node.h"
#include "content/scene.h"
#include "driver/simulated_platform.h"
#include "driver/startup.h"
#include "music/song.h"
#include "platform/native_show.h"
#include "platform/null_console.h"
#include "raytrace/packet_walk.h"
#include "raytrace/shading.h"
#include "raytrace/tile_trace.h"
#include "show_fixture.h"

namespace {

// Each frame of the show is traced twice and the answers compared. When a pass reports its Render
// phase done, the observer sets up every tile, copies its queries, and sends one copy through the
// single walk and the other through the packet walk. The hits become shadow queries towards each
// light, which go through both walks in turn. The counts add up over the frames, and the test
// judges them after the run.
bool sameHit(const RayQuery& a, const RayQuery& b)
{
    if (a.hitTriangle != b.hitTriangle)
        return false;
    // Two misses are equal whatever bestT they hold. For hits the bits are compared, so 0.0f and
    // -0.0f differ here though == would accept them.
    return !a.hitTriangle || std::memcmp(&a.bestT, &b.bestT, sizeof(float)) == 0;
}

struct WalkComparison : PassObserver {
    Scene& scene;
    const ShowState& state;
    uint64_t frames = 0, primary = 0, primaryHits = 0, shadow = 0, shadowHits = 0;
    uint64_t differences = 0;
    uint64_t firstDifferenceFrame = 0;
    // One light's shadow queries in one frame, the same query at the same index in both, so
    // results can be compared by position.
    std::vector<RayQuery> singly, packed;

    WalkComparison(Scene& s, const ShowState& st) : scene(s), state(st) {}

    void phaseDone(PassPhase phase) override
    {
        if (phase == PassPhase::Render)
            compareFrame();
    }

    void differ(const char* kind, const RayQuery& a, const RayQuery& b)
    {
        if (differences++ == 0)
            firstDifferenceFrame = frames;
        // Counting goes on after the fifth difference, but printing stops, so a broken walk does
        // not flood the log.
        if (differences <= 5)
            ADD_FAILURE() << kind << " query in frame " << frames << ": single walk " << a.hitTriangle << " at "
                          << a.bestT << ", packet walk " << b.hitTriangle << " at " << b.bestT;
    }

    void compareShadows()
    {
        for (size_t first = 0; first < singly.size(); first += PACKET_LANES) {
            RayQuery* packet[PACKET_LANES];
            uint32_t count = 0;
            // The packet points into packed, so the walk leaves its results there. The last packet
            // may be short: 20 queries in eight lanes go as 8, 8 and 4.
            for (size_t i = first; i < singly.size() && count < PACKET_LANES; ++i)
                packet[count++] = &packed[i];
            traversePacket(scene.nodes[0], packet, count);
        }
        for (size_t i = 0; i < singly.size(); ++i) {
            scene.nodes[0].traverse(singly[i]);
            shadowHits += singly[i].hitTriangle != nullptr;
            if (!sameHit(singly[i], packed[i]))
                differ("shadow", singly[i], packed[i]);
        }
        shadow += singly.size();
    }

    void compareFrame()
    {
        TileQueries a, b;
        for (uint32_t l = 0; l < scene.lightCount; ++l) {
            singly.clear();
            for (uint32_t index = 0; index < tileCount(scene); ++index) {
                const Tile tile = tileAt(scene, index);
                setUpTile(a, scene, state.camera, tile);
                // Copied before either walk runs, because a walk writes hitTriangle and bestT into
                // the queries it is given.
                std::memcpy(b, a, sizeof a);
                traceTileSingly(a, scene.nodes[0], tile);
                traceTile(b, scene.nodes[0], tile);
                for (uint32_t j = 0; j < tile.rows; ++j)
                    for (uint32_t i = 0; i < tile.columns; ++i) {
                        // Rows lie TILE apart even in a tile with fewer columns, so the stride is
                        // not tile.columns.
                        const RayQuery& query = a[j * TILE + i];
                        // The tiles are traced again for each light, so primary queries are
                        // counted and compared for the first light alone.
                        if (l == 0) {
                            ++primary;
                            primaryHits += query.hitTriangle != nullptr;
                            if (!sameHit(query, b[j * TILE + i]))
                                differ("primary", query, b[j * TILE + i]);
                        }
                        // Both walks get shadow queries built from the single walk's hit, so a
                        // primary difference cannot show up again as a shadow one.
                        if (query.hitTriangle)
                            singly.push_back(makeShadowQuery(query.pointAt(query.bestT), scene.lights[l].position));
                    }
            }
            packed = singly;
            compareShadows();
        }
        ++frames;
    }
};

struct KeepFloatingPointEnvironment {
    std::fenv_t saved;
    KeepFloatingPointEnvironment() { std::fegetenv(&saved); }
    ~KeepFloatingPointEnvironment() { std::fesetenv(&saved); }
};

TEST(PacketWalk, FindsWhatTheSingleWalkFindsThroughoutTheDesignedShow)
{
    // Declared first and so destroyed last: the saved environment returns after the platform
    // object has gone.
    const KeepFloatingPointEnvironment keep;
    Scene scene;
    Song song;
    prepareContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song);
    NullConsole console;
    const std::unique_ptr<ShowPlatform> floatingPointMode = openHeadlessPlatform();
    SimulatedShow show;
    WalkComparison comparison(scene, show.state);
    show.run(scene, song, sharedTestDisplay(), console, *floatingPointMode, &comparison);

    // A run that ended early would find no differences either, so the length is checked too.
    EXPECT_GT(comparison.frames, 4000u);
    // Both walks must meet hits and misses, or the comparison shows little.
    EXPECT_GT(comparison.primaryHits, comparison.primary * 9 / 10);
    EXPECT_GT(comparison.shadowHits, comparison.shadow / 10);
    EXPECT_LT(comparison.shadowHits, comparison.shadow * 9 / 10);
    EXPECT_EQ(comparison.differences, 0u)
        << "the first in frame " << comparison.firstDifferenceFrame << "; " << comparison.primary << " primary and "
        << comparison.shadow << " shadow queries compared";
}

}  // namespace
