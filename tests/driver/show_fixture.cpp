/*
 * Builds the one-wall scene by hand and, in the rig's constructor, runs it through prepareGeometry
 * and adds four zero samples as the song, so a show can run without loading content.
 */
#include "show_fixture.h"

#include "bsp/prepare_geometry.h"
#include "display/text_display_instance.h"
#include "driver/animation.h"

void buildWallScene(Scene& scene, uint32_t lastKeyTime)
{
    scene.materials = new Material[1]{{{0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f}, {0.2f, 0.2f, 0.2f}, nullptr, 4.0f, 0.0f}};
    scene.materialCount = 1;
    scene.meshes = new Mesh[1]{};
    scene.meshCount = 1;
    Mesh& wall = scene.meshes[0];
    wall.vertexCount = 4;
    wall.vertices = new MeshVertex[4]{{-50, -50, 10, 0, 0}, {50, -50, 10, 0, 0}, {50, 50, 10, 0, 0}, {-50, 50, 10, 0, 0}};
    wall.indexCount = 6;
    // Wound so that (second - first) x (third - first) points to -z in both triangles, towards the
    // eye path at z = 0.
    wall.indices = new uint32_t[6]{0, 2, 1, 0, 3, 2};
    wall.materialIndex = 0;
    scene.lights = new Light[1]{{LIGHT_STANDS_STILL, {0, 0, 0}, {1, 1, 1}, nullptr, {0, 0, 0}}};
    scene.lightCount = 1;
    scene.paths = new Path[2]{};
    scene.pathCount = 2;
    const Vec3 ends[2][2] = {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 10}, {1, 0, 10}}};
    for (uint32_t p = 0; p < 2; ++p) {
        scene.paths[p].keyCount = 2;
        scene.paths[p].positions = new Vec3[2]{ends[p][0], ends[p][1]};
        scene.paths[p].keyTimes = new uint32_t[2]{0, lastKeyTime};
        scene.paths[p].id = p;
    }
}

TextDisplay& sharedTestDisplay()
{
    // Made on the first call and never deleted; later rigs share it, initialised only once in the
    // process.
    static TextDisplay* display = [] {
        auto* d = new TextDisplay;
        initTextDisplay(*d);
        return d;
    }();
    return *display;
}

ShowRig::ShowRig(uint32_t lastKeyTime)
{
    buildWallScene(scene, lastKeyTime);
    prepareGeometry(scene);
    song.pcm = SongSamples(new int16_t[4]{});
    song.sampleCount = 4;
}
