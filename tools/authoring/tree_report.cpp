// The tree line of compile_show's summary.
#include "tools/authoring/tree_report.h"

#include <chrono>
#include <cstdio>

#include "bsp/prepare_geometry.h"
#include "bsp/tree_stats.h"
#include "content/content_reader.h"
#include "content/scene.h"
#include "content/scene_loader.h"

namespace {

// Thousands grouped, so that counts of billions can be read at a glance.
std::string grouped(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Commas go in from the right, so an insertion never shifts the places still to be visited:
    // 1234567 has seven digits and gets commas at 4 and then 1, giving 1,234,567. Three digits or
    // fewer start at 0 or below and get none.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return digits;
}

}  // namespace

std::string describeTree(const std::vector<uint8_t>& blob)
{
    Scene scene;
    ContentReader reader(blob.data(), uint32_t(blob.size()));
    loadScene(reader, scene);
    // If no temporary file can be made, the progress output falls back to stdout and shows up
    // among the results.
    std::FILE* sink = std::tmpfile();
    BuildReport report;
    BuildOptions options;
    options.progress = sink ? sink : stdout;
    options.report = &report;
    // Loading is already done here, so the seconds cover prepareGeometry alone.
    const auto start = std::chrono::steady_clock::now();
    prepareGeometry(scene, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sink)
        std::fclose(sink);
    const TreeStats stats = measureTree(scene.nodes[0]);
    std::string line = "tree: " + std::string(treeRuleName(report.rule)) + ", " + grouped(report.work) +
                       " classifications";
    // Any other rule is a fallback, so the line also shows what was spent on the search that
    // failed.
    if (report.rule != TreeRule::Designed)
        line += " (the designed search gave up after " + grouped(report.designedWork) + " of its budget of " +
                grouped(DESIGNED_WORK_BUDGET) + ")";
    char figures[160];
    std::snprintf(figures, sizeof figures, ", %u nodes, %u deep, %.2f s to build here\n", stats.nodes, stats.depth,
                  seconds);
    return line + figures;
}
