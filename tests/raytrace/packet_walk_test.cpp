// The packet walk against the single walk, ray for ray and bit for bit: on
// the shipped show's frames through the tile tracer, with the remembered
// triangle's bounds, and on random clouds seen from random points, where the
// lanes of a packet part ways at most planes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "assets/content_blob.h"
#include "content/scene.h"
#include "driver/animation.h"
#include "driver/startup.h"
#include "music/song.h"
#include "post/image.h"
#include "raytrace/camera_matrix.h"
#include "raytrace/packet_walk.h"
#include "raytrace/ray_query.h"
#include "raytrace/tile_trace.h"
#include "cloud_fixture.h"

namespace {

using rtfixture::buildCloud;

uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Hit and parameter of every query, bit for bit; the message names the first that differs.
void expectSameAnswers(const RayQuery* expected, const RayQuery* actual, uint32_t count, const std::string& where)
{
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(actual[i].hitTriangle, expected[i].hitTriangle) << where << " ray " << i;
        ASSERT_EQ(bitsOf(actual[i].bestT), bitsOf(expected[i].bestT)) << where << " ray " << i;
    }
}

struct ShowFrame {
    float fraction;  // of the camera's flight
    uint32_t width, height;
    float viewAspect;
};

// The designed picture, a wide one as a screen's cells shape it, and sizes
// whose last tiles are partial and whose packets reach across tile rows.
const ShowFrame SHOW_FRAMES[] = {
    {0.1f, 80, 50, 1.0f},    {0.35f, 80, 50, 1.0f},         {0.6f, 200, 60, 200.0f / 120.0f},
    {0.85f, 80, 50, 1.0f},   {0.5f, 37, 23, 37.0f / 46.0f}, {0.25f, 123, 41, 123.0f / 82.0f},
};

class ShippedFrames : public testing::TestWithParam<ShowFrame> {};

// Every tile traced in packets finds what the ray-by-ray tracer finds, with
// the same remembered triangles bounding the same rays.
TEST_P(ShippedFrames, PacketsFindWhatSingleRaysFind)
{
    // Kept for the process, the song with it, as the show keeps them.
    struct Shipped {
        Scene scene;
        Song song;
        Shipped() { prepareContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song); }
    };
    static Shipped* shipped = new Shipped();
    Scene* scene = &shipped->scene;
    const ShowFrame frame = GetParam();
    const Path& flight = scene->paths[0];
    const float time = float(flight.keyTimes[flight.keyCount - 1]) * frame.fraction;
    updateLights(*scene, time);
    const CameraMatrix camera = cameraAt(*scene, time).matrix;
    setRenderSize(*scene, frame.width, frame.height);
    scene->viewAspect = frame.viewAspect;
    PacketCounts counts = {};
    uint32_t hits = 0;
    for (uint32_t index = 0; index < tileCount(*scene); ++index) {
        const Tile tile = tileAt(*scene, index);
        TileQueries single, packets;
        setUpTile(single, *scene, camera, tile);
        setUpTile(packets, *scene, camera, tile);
        traceTileRayByRay(single, scene->nodes[0], tile);
        traceTile(packets, scene->nodes[0], tile, &counts);
        for (uint32_t j = 0; j < tile.rows; ++j)
            expectSameAnswers(single + j * TILE, packets + j * TILE, tile.columns,
                              "tile " + std::to_string(index) + " row " + std::to_string(j));
        for (const RayQuery& query : single)
            hits += query.hitTriangle != nullptr;
    }
    EXPECT_GT(hits, frame.width * frame.height / 4);
    EXPECT_GE(counts.lanes, uint64_t(frame.width) * frame.height);
}

INSTANTIATE_TEST_SUITE_P(Show, ShippedFrames, testing::ValuesIn(SHOW_FRAMES));

// Bounds around the ones a lane's answer owes something to.
std::vector<float> boundsNear(const RayQuery& walked, float bound, const BoundUse& use, uint32_t l, float pick)
{
    std::vector<float> bounds = {bound * pick, bound * 0.5f, std::nextafter(bound, 0.0f), bound * 2.0f};
    for (float edge : {walked.hitTriangle ? walked.bestT : bound, use.rejectedAt[l]})
        if (std::isfinite(edge))
            bounds.insert(bounds.end(), {edge, std::nextafter(edge, 0.0f), std::nextafter(edge, INFINITY)});
    return bounds;
}

// Wherever the walk says a lane's answer holds under another bound, the
// single walk under that bound must leave the same answer.
void checkBoundUse(const Scene& scene, const RayQuery& start, const RayQuery& walked, const BoundUse& use, uint32_t l,
                   float pick, uint32_t& held, const std::string& where)
{
    for (float other : boundsNear(walked, start.bestT, use, l, pick)) {
        const bool boundHit = use.boundHit >> l & 1u;
        if (!(other <= use.rejectedAt[l] && (!walked.hitTriangle || !boundHit || walked.bestT < other)))
            continue;
        ++held;
        RayQuery single = start;
        single.bestT = other;
        scene.nodes[0].traverse(single);
        RayQuery expected = walked;
        if (!walked.hitTriangle)
            expected.bestT = other;
        expectSameAnswers(&expected, &single, 1, where + " under bound " + std::to_string(other));
    }
}

// Packets whose lanes mostly share an eye inside the cloud and look into a
// cone of the given width (nearly parallel to all over), each packet with
// some lanes left out, and each walked by every kernel this machine runs. The lanes must
// have parted, walked alone and rejoined, and bounds must have turned leaves
// away, for the test to mean anything.
void checkCloudPackets(const Scene& scene, uint32_t seed, float spread)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> side(-1.0f, 1.0f);
    std::uniform_int_distribution<uint32_t> masks(1, (1u << PACKET_LANES) - 1);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    PacketCounts counts = {};
    uint32_t turnedAway = 0, held = 0;
    for (uint32_t packet = 0; packet < 400; ++packet) {
        const Vec3 eye = {side(random) * 12.0f, side(random) * 12.0f, side(random) * 12.0f};
        const Vec3 axis = {side(random), side(random), side(random)};
        std::array<RayQuery, PACKET_LANES> expected;
        // Lanes of one eye cross every plane from the eye's side; every
        // fourth packet's eyes are spread so that lanes cross it both ways.
        const float eyeSpread = packet % 4 ? 0.0f : 10.0f;
        for (RayQuery& query : expected) {
            const Vec3 laneEye = {eye.x + side(random) * eyeSpread, eye.y + side(random) * eyeSpread,
                                  eye.z + side(random) * eyeSpread};
            const Vec3 direction = {axis.x + side(random) * spread, axis.y + side(random) * spread,
                                    axis.z + side(random) * spread};
            // Some lanes come with a bound that cuts their segment short.
            const float limit = side(random) > 0.5f ? 1.0f : 100000000.0f;
            query = makeRayQuery(laneEye, direction, limit);
        }
        const uint32_t mask = packet % 3 ? (1u << PACKET_LANES) - 1 : masks(random);
        for (int isa = 0; isa < VECTOR_ISA_COUNT; ++isa) {
            if (!vectorIsaUsable(VectorIsa(isa)))
                continue;
            std::array<RayQuery, PACKET_LANES> walked = expected;
            RayQuery* lanes[PACKET_LANES];
            for (uint32_t l = 0; l < PACKET_LANES; ++l)
                lanes[l] = &walked[l];
            BoundUse use;
            traversePacketWith(VectorIsa(isa), scene.nodes[0], lanes, mask, isa == 0 ? &counts : nullptr, &use);
            for (uint32_t l = 0; l < PACKET_LANES; ++l) {
                RayQuery single = expected[l];
                if (mask >> l & 1u)
                    scene.nodes[0].traverse(single);
                const std::string where = "seed " + std::to_string(seed) + " packet " + std::to_string(packet) +
                                          " isa " + std::to_string(isa) + " lane " + std::to_string(l);
                expectSameAnswers(&single, &walked[l], 1, where);
                if (!(mask >> l & 1u))
                    continue;
                turnedAway += std::isfinite(use.rejectedAt[l]);
                checkBoundUse(scene, expected[l], walked[l], use, l, fraction(random), held, where);
            }
        }
    }
    EXPECT_GT(counts.aloneLanes, 0u);
    EXPECT_GT(counts.splitVisits, 0u);
    EXPECT_GT(counts.crossVisits, 0u);
    EXPECT_GT(turnedAway, 0u);
    EXPECT_GT(held, 0u);
}

struct CloudCase {
    const char* name;
    uint64_t designedWorkBudget;
    float spread;
};

class CloudPackets : public testing::TestWithParam<CloudCase> {};

TEST_P(CloudPackets, EveryLaneFindsWhatItsOwnWalkFinds)
{
    for (uint32_t seed : {1u, 2u}) {
        Scene scene;
        std::mt19937 cloudRandom(seed);
        buildCloud(scene, cloudRandom, 400, GetParam().designedWorkBudget);
        checkCloudPackets(scene, seed + 10, GetParam().spread);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, CloudPackets,
                         testing::Values(CloudCase{"DesignedNarrow", UINT64_MAX, 0.02f},
                                         CloudCase{"DesignedWide", UINT64_MAX, 1.0f},
                                         CloudCase{"BoxBinsNarrow", 0, 0.02f}, CloudCase{"BoxBinsWide", 0, 1.0f}),
                         [](const testing::TestParamInfo<CloudCase>& info) { return std::string(info.param.name); });

}  // namespace
