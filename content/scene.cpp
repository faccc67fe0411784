#include "content/scene.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "bsp/bsp_node.h"
#include "bsp/triangle.h"
#include "post/image.h"

namespace {

// Pixels that no ray hits in the first frame show this: black, at depth 0.
Image* blackImage(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        throw std::invalid_argument("the render size must be at least 1 x 1");
    Image* image = new Image(width, height);
    std::memset(image->pixels, 0, size_t(image->pixelCount()) * 4 * sizeof(float));
    return image;
}

}  // namespace

Scene::Scene() : Scene(80, 50) {}

Scene::Scene(uint32_t width, uint32_t height)
    : renderWidth(float(width)), renderHeight(float(height)), renderImage(blackImage(width, height))
{
}

Scene::Scene(Scene&& other) noexcept { *this = std::move(other); }

// The other scene takes this one's arrays and releases them when it goes.
Scene& Scene::operator=(Scene&& other) noexcept
{
    std::swap(nodes, other.nodes);
    std::swap(renderWidth, other.renderWidth);
    std::swap(renderHeight, other.renderHeight);
    std::swap(viewAspect, other.viewAspect);
    std::swap(triangles, other.triangles);
    std::swap(materials, other.materials);
    std::swap(textures, other.textures);
    std::swap(lights, other.lights);
    std::swap(paths, other.paths);
    std::swap(meshes, other.meshes);
    std::swap(triangleCount, other.triangleCount);
    std::swap(materialCount, other.materialCount);
    std::swap(textureCount, other.textureCount);
    std::swap(lightCount, other.lightCount);
    std::swap(pathCount, other.pathCount);
    std::swap(meshCount, other.meshCount);
    std::swap(renderImage, other.renderImage);
    std::swap(nodeCount, other.nodeCount);
    std::swap(chapters, other.chapters);
    return *this;
}

void setRenderSize(Scene& scene, uint32_t width, uint32_t height)
{
    if (scene.renderImage->width == width && scene.renderImage->height == height)
        return;
    Image* image = blackImage(width, height);
    delete scene.renderImage;
    scene.renderImage = image;
    scene.renderWidth = float(width);
    scene.renderHeight = float(height);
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
