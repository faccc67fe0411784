// A cloud of random triangles around a closed sphere, with its tree built by
// either rule: rays through it part ways at most planes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bsp/bsp_builder.h"
#include "bsp/prepare_geometry.h"
#include "bsp/scene_fixture.h"
#include "content/scene.h"

namespace rtfixture {

// `count` triangles, sides 0.5-3, inside a 20-unit cube, drawn from random;
// the tree by the designed
// rule when designedWorkBudget is not zero, else by box bins.
inline void buildCloud(Scene& scene, std::mt19937& random, uint32_t count, uint64_t designedWorkBudget)
{
    std::uniform_real_distribution<float> place(-10.0f, 10.0f), offset(-1.5f, 1.5f);
    std::vector<std::array<Vec3, 3>> triangles;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 centre = {place(random), place(random), place(random)};
        std::array<Vec3, 3> t;
        for (Vec3& p : t)
            p = {centre.x + offset(random), centre.y + offset(random), centre.z + offset(random)};
        triangles.push_back(t);
    }
    setMeshes(scene, {meshOf(triangles), sphereMesh({2.0f, -1.0f, 3.0f}, 4.0f, 24, 16)});
    BuildOptions options;
    options.progress = std::tmpfile();
    ASSERT_NE(options.progress, nullptr);
    options.designedWorkBudget = designedWorkBudget;
    BuildReport report;
    options.report = &report;
    prepareGeometry(scene, options);
    std::fclose(options.progress);
    ASSERT_EQ(report.rule, designedWorkBudget == 0 ? TreeRule::BoxBins : TreeRule::Designed);
}

}  // namespace rtfixture
