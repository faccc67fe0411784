// A frame shared out in parts over helper threads gives the picture and the
// occluder caches of one thread walking every tile in order, bit for bit:
// on the shipped scene at several sizes and show times, and with a cached
// blocker that lies outside the tree, so that parts which begin with it
// answer differently from the order of one thread and must be corrected.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <vector>

#include "assets/content_blob.h"
#include "bsp/search_crew.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "driver/animation.h"
#include "driver/startup.h"
#include "music/song.h"
#include "post/image.h"
#include "raytrace/render_frame.h"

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
    animationTime = float(flight.keyTimes[flight.keyCount - 1]) * fraction;
    updateLights(scene);
    return computeCamera(scene);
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

struct KeepFloatingPointEnvironment {
    std::fenv_t saved;
    KeepFloatingPointEnvironment() { std::fegetenv(&saved); }
    ~KeepFloatingPointEnvironment() { std::fesetenv(&saved); }
};

TEST(SharedFrame, PartsOnHelpersGiveTheSinglyWalkedFrame)
{
    const KeepFloatingPointEnvironment keep;
    std::fesetround(FE_TOWARDZERO);
    Scene& scene = shipped().scene;
    SearchCrew oneHelper(1), noHelper(0);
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
            for (SearchCrew* crew : {&oneHelper, &noHelper})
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

// A huge triangle just in front of the first light, in no node of the tree:
// while a light's cache holds it, every query of that light is shadowed;
// the first walk that finds a real blocker replaces it.
TEST(SharedFrame, ABlockerOutsideTheTreeIsReplacedInTheOrderOfOneThread)
{
    const KeepFloatingPointEnvironment keep;
    std::fesetround(FE_TOWARDZERO);
    Scene& scene = shipped().scene;
    const CameraMatrix camera = poseAt(scene, 0.35f);
    const Vec3 light = scene.lights[0].position;
    Triangle phantom = scene.triangles[0];
    phantom.p0 = {light.x - 1000.0f, light.y - 0.5f, light.z - 1000.0f};
    phantom.e1 = {3000.0f, 0.0f, 0.0f};
    phantom.e2 = {0.0f, 0.0f, 3000.0f};
    phantom.normal = cross(phantom.e1, phantom.e2);
    std::vector<Triangle*> caches(scene.lightCount, nullptr);
    const Rendered plain = render(scene, camera, caches, {});
    caches[0] = &phantom;
    const Rendered alone = render(scene, camera, caches, {});
    ASSERT_GT(differingPixels(alone, plain), 100u) << "the phantom must darken part of the picture";
    SearchCrew crew(1);
    for (uint32_t parts : {2u, 4u, 8u}) {
        const Rendered shared = render(scene, camera, caches, {&crew, parts});
        EXPECT_EQ(differingPixels(shared, alone), 0u) << parts << " parts";
        EXPECT_EQ(shared.caches, alone.caches) << parts << " parts";
    }
}

}  // namespace
