// A frame shared out in parts over helper threads gives the picture and the
// occluder caches of one thread walking every tile in order, bit for bit:
// on the shipped scene at several sizes and show times, and with a cached
// blocker that a part answers with where one thread would have replaced it.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <vector>

#include "assets/content_blob.h"
#include "bsp/bsp_node.h"
#include "crew/thread_crew.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "driver/animation.h"
#include "driver/startup.h"
#include "music/song.h"
#include "post/image.h"
#include "raytrace/render_frame.h"
#include "raytrace/shading.h"
#include "raytrace/tile_trace.h"

namespace {

struct Shipped {
    Scene scene;
    Song song;
    Shipped() { prepareContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song); }
};

Shipped& shipped()
{
    static Shipped* loaded = new Shipped();
    return *loaded;
}

CameraMatrix poseAt(Scene& scene, float fraction)
{
    const Path& flight = scene.paths[0];
    const float time = float(flight.keyTimes[flight.keyCount - 1]) * fraction;
    updateLights(scene, time);
    return cameraAt(scene, time).matrix;
}

struct Rendered {
    std::vector<float> pixels;
    std::vector<Triangle*> caches;
};

// From a cleared image and the given caches, so that both ways start alike.
Rendered render(Scene& scene, const CameraMatrix& camera, const std::vector<Triangle*>& caches,
                const FrameSharing& sharing)
{
    Image& image = *scene.renderImage;
    std::memset(image.pixels, 0, size_t(image.pixelCount()) * 4 * sizeof(float));
    for (uint32_t l = 0; l < scene.lightCount; ++l)
        scene.lights[l].cachedOccluder = caches[l];
    renderFrame(scene, camera, sharing);
    Rendered result;
    result.pixels.assign(image.pixels, image.pixels + size_t(image.pixelCount()) * 4);
    for (uint32_t l = 0; l < scene.lightCount; ++l)
        result.caches.push_back(scene.lights[l].cachedOccluder);
    return result;
}

size_t differingPixels(const Rendered& a, const Rendered& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4)
        count += std::memcmp(&a.pixels[i], &b.pixels[i], 4 * sizeof(float)) != 0;
    return count;
}

// The tests that follow in this process expect the rounding they had. Set
// back by fesetround: MinGW-w64's fesetenv leaves the SSE rounding as it is.
struct KeepRounding {
    int saved = std::fegetround();
    ~KeepRounding() { std::fesetround(saved); }
};

TEST(SharedFrame, PartsOnHelpersGiveTheSinglyWalkedFrame)
{
    // Helpers started in another rounding than the frames are made in: they
    // must take the caller's. Dealt in turn, the helper surely makes parts.
    ThreadCrew oneHelper(1), noHelper(0);
    oneHelper.dealsInTurn = true;
    const KeepRounding keep;
    std::fesetround(FE_TOWARDZERO);
    Scene& scene = shipped().scene;
    const struct {
        uint32_t width, height;
        float aspect;
    } sizes[] = {{80, 50, 1.0f}, {37, 23, 1.2f}, {200, 120, 1.667f}};
    for (const auto& size : sizes) {
        setRenderSize(scene, size.width, size.height);
        scene.viewAspect = size.aspect;
        for (float fraction : {0.1f, 0.35f, 0.6f, 0.85f}) {
            const CameraMatrix camera = poseAt(scene, fraction);
            const std::vector<Triangle*> none(scene.lightCount, nullptr);
            const Rendered alone = render(scene, camera, none, {});
            // Caches as the frame leaves them: what the next frame begins with.
            const std::vector<Triangle*> carried = alone.caches;
            const Rendered aloneAgain = render(scene, camera, carried, {});
            for (ThreadCrew* crew : {&oneHelper, &noHelper})
                for (uint32_t parts : {2u, 3u, 4u}) {
                    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " at " << fraction
                                                    << ", " << crew->helpers.size() << " helper(s), " << parts
                                                    << " parts");
                    const Rendered fresh = render(scene, camera, none, {crew, parts});
                    EXPECT_EQ(differingPixels(fresh, alone), 0u);
                    EXPECT_EQ(fresh.caches, alone.caches);
                    const Rendered again = render(scene, camera, carried, {crew, parts});
                    EXPECT_EQ(differingPixels(again, aloneAgain), 0u);
                    EXPECT_EQ(again.caches, aloneAgain.caches);
                }
        }
    }
    setRenderSize(scene, 80, 50);
    scene.viewAspect = 1.0f;
}

// The first pixel of the tile whose shadow query for the light is the
// tile's first for that light, with where it lies and whether a walk finds
// a blocker; false when no pixel of the tile asks.
struct FirstQuery {
    Vec3 point;
    bool blocked;
};

bool firstQueryOf(Scene& scene, const CameraMatrix& camera, uint32_t tileIndex, Vec3 light, FirstQuery& found)
{
    TileQueries queries;
    const Tile tile = tileAt(scene, tileIndex);
    setUpTile(queries, scene, camera, tile);
    traceTile(queries, scene.nodes[0], tile);
    for (uint32_t j = 0; j < tile.rows; ++j)
        for (uint32_t i = 0; i < tile.columns; ++i) {
            const RayQuery& query = queries[j * TILE + i];
            if (!query.hitTriangle || query.hitTriangle->material->glow != 0.0f)
                continue;
            const Vec3 point = query.pointAt(query.bestT);
            if (!(dot(query.hitTriangle->normal, light - point) > 0.0f))
                continue;
            found = {point, findOccluder(scene.nodes[0], point, light) != nullptr};
            return true;
        }
    return false;
}

// A tiny triangle across the way from the light to a lit point of tile 1, in
// no node of the tree, is the first light's cached blocker as the frame
// begins. One thread replaces it in tile 0, where a walk finds a real blocker,
// and finds the point lit; a part that begins with tile 1 still holds it and
// shadows the point, and must be corrected.
TEST(SharedFrame, ACachedBlockerOutsideTheTreeIsReplacedInTheOrderOfOneThread)
{
    const KeepRounding keep;
    std::fesetround(FE_TOWARDZERO);
    Scene& scene = shipped().scene;
    CameraMatrix camera;
    FirstQuery inTile0{}, inTile1{};
    bool found = false;
    for (float fraction = 0.05f; fraction < 1.0f && !found; fraction += 0.05f) {
        camera = poseAt(scene, fraction);
        const Vec3 light = scene.lights[0].position;
        found = firstQueryOf(scene, camera, 0, light, inTile0) && inTile0.blocked &&
                firstQueryOf(scene, camera, 1, light, inTile1) && !inTile1.blocked;
    }
    ASSERT_TRUE(found) << "no show time with a blocked first query in tile 0 and a lit one in tile 1";
    const Vec3 light = scene.lights[0].position;
    const Vec3 middle = light + (inTile1.point - light) * 0.5f;
    Triangle phantom = scene.triangles[0];
    phantom.p0 = middle - Vec3{0.01f, 0.01f, 0.01f};
    phantom.e1 = {0.03f, 0.0f, 0.0f};
    phantom.e2 = {0.0f, 0.03f, 0.03f};
    phantom.normal = cross(phantom.e1, phantom.e2);
    ASSERT_TRUE(cachedOccluderBlocks(phantom, inTile1.point, light));

    std::vector<Triangle*> caches(scene.lightCount, nullptr);
    caches[0] = &phantom;
    const Rendered alone = render(scene, camera, caches, {});
    ThreadCrew crew(1);
    for (uint32_t parts : {2u, 3u, 4u}) {
        const Rendered shared = render(scene, camera, caches, {&crew, parts});
        EXPECT_EQ(differingPixels(shared, alone), 0u) << parts << " parts";
        EXPECT_EQ(shared.caches, alone.caches) << parts << " parts";
    }
}

}  // namespace
