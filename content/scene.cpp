#include "content/scene.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "post/image.h"

Scene::Scene() : Scene(80.0f, 50.0f) {}

Scene::Scene(float width, float height) : renderWidth(width), renderHeight(height)
{
    // The renderer traces whole 10 x 10 tiles.
    if (!(width >= 10.0f && height >= 10.0f) || std::fmod(width, 10.0f) != 0.0f || std::fmod(height, 10.0f) != 0.0f)
        throw std::invalid_argument("render size must be a whole multiple of 10 in both directions");
    renderImage = new Image(uint32_t(width), uint32_t(height));
    // Pixels that no ray hits in the first frame show this: black, at depth 0.
    std::memset(renderImage->pixels, 0, size_t(renderImage->pixelCount()) * 4 * sizeof(float));
}

// Released in the order the records were designed to go: node pool (each
// node's tests first, last node first), meshes, textures, paths, lights,
// materials, triangles, the render image.
Scene::~Scene()
{
    for (uint32_t i = nodeCount; i-- > 0;)
        delete[] nodes[i].tests;
    delete[] nodes;
    for (uint32_t i = 0; i < meshCount; ++i) {
        delete[] meshes[i].vertices;
        delete[] meshes[i].indices;
    }
    delete[] meshes;
    for (uint32_t i = 0; i < textureCount; ++i)
        delete[] textures[i].texels;
    delete[] textures;
    for (uint32_t i = 0; i < pathCount; ++i) {
        delete[] paths[i].positions;
        delete[] paths[i].keyTimes;
    }
    delete[] paths;
    delete[] lights;
    delete[] materials;
    delete[] triangles;
    delete renderImage;
}

Scene& getScene()
{
    static Scene scene;  // destroyed at exit, after main returns
    return scene;
}
