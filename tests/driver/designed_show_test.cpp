// The built-in shows are fixed points: at 80 x 50 with shade cells, every
// frame of each (its cells and the raw render behind them) and every sample
// of its song must stay exactly as they were recorded, the first show's in
// designed_frames.txt, the second's in second_frames.txt. Set
// SHADESHOW_RECORD_DESIGNED_FRAMES=FILE (or SHADESHOW_RECORD_SECOND_FRAMES)
// to write a table anew from the build under test (only when a change of the
// picture is intended).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/content_blob.h"
#include "content/scene.h"
#include "driver/simulated_platform.h"
#include "driver/startup.h"
#include "music/song.h"
#include "platform/floating_point_mode.h"
#include "platform/native_show.h"
#include "platform/null_console.h"
#include "post/image.h"
#include "show_fixture.h"

namespace {

constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

uint64_t hashBytes(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * FNV_PRIME;
    return hash;
}

struct FrameRecord {
    uint64_t cells = 0;
    uint64_t render = 0;
    bool operator==(const FrameRecord&) const = default;
};

// Hashes every frame the show writes, with the render it came from.
struct HashingConsole : NullConsole {
    const Scene* scene = nullptr;
    std::vector<FrameRecord> frames;

    void writeCells(ConsoleHandle, const ConsoleCell* cells, int columns, int rows) override
    {
        FrameRecord record;
        uint64_t hash = FNV_OFFSET;
        for (int i = 0; i < columns * rows; ++i) {
            const uint8_t cell[3] = {cells[i].character, uint8_t(cells[i].attributes),
                                     uint8_t(cells[i].attributes >> 8)};
            hash = hashBytes(hash, cell, sizeof cell);
        }
        record.cells = hashBytes(hash, &columns, sizeof columns);
        const Image& image = *scene->renderImage;
        record.render = hashBytes(FNV_OFFSET, image.pixels, size_t(image.pixelCount()) * 4 * sizeof(float));
        frames.push_back(record);
    }
};

struct DesignedTable {
    uint64_t song = 0;
    std::vector<FrameRecord> frames;
};

std::string tablePath(const char* name) { return std::string(SHADESHOW_SOURCE_DIR) + "/tests/driver/" + name; }

DesignedTable readTable(const std::string& path)
{
    DesignedTable table;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "song") {
            fields >> std::hex >> table.song;
        } else {
            FrameRecord record;
            fields >> std::hex >> record.cells >> record.render;
            table.frames.push_back(record);
        }
    }
    return table;
}

void writeTable(const std::string& path, const DesignedTable& table)
{
    std::ofstream out(path);
    out << "# The show at 80 x 50, shade cells: FNV-1a hashes of the song's samples,\n"
           "# then per frame written (fade-out included) of its cells and of the raw render.\n";
    char line[64];
    std::snprintf(line, sizeof line, "song %016llx\n", static_cast<unsigned long long>(table.song));
    out << line;
    for (size_t i = 0; i < table.frames.size(); ++i) {
        std::snprintf(line, sizeof line, "%zu %016llx %016llx\n", i,
                      static_cast<unsigned long long>(table.frames[i].cells),
                      static_cast<unsigned long long>(table.frames[i].render));
        out << line;
    }
}

// Plays the show of that blob headless and compares it with its table, or
// writes the table when the variable `recordVariable` names a file.
void checkShowAsRecorded(const uint8_t* blob, uint32_t size, const char* table, const char* recordVariable)
{
    // Prepared in the default mode, as at start-up, whatever mode an earlier
    // test left; the show sets its own on this thread, and the tests that
    // follow in this process get the mode back, set as the show sets it on
    // every system.
    const DefaultFloatingPointScope defaultMode;
    Scene scene;
    Song song;
    prepareContent(blob, size, scene, song);
    DesignedTable measured;
    measured.song = hashBytes(FNV_OFFSET, song.pcm, size_t(song.sampleCount) * sizeof(int16_t));

    HashingConsole console;
    console.scene = &scene;
    const std::unique_ptr<ShowPlatform> floatingPointMode = openHeadlessPlatform();
    SimulatedShow show;
    show.run(scene, song, sharedTestDisplay(), console, *floatingPointMode);
    measured.frames = console.frames;

    if (const char* record = std::getenv(recordVariable)) {
        writeTable(record, measured);
        GTEST_SKIP() << "table written to " << record;
    }
    const DesignedTable expected = readTable(tablePath(table));
    ASSERT_GT(expected.frames.size(), 4000u) << "no table at " << tablePath(table);
    EXPECT_EQ(measured.song, expected.song) << "the song's samples changed";
    ASSERT_EQ(measured.frames.size(), expected.frames.size());
    // The table was recorded with glibc's libm. Another C runtime rounds powf
    // differently in the last bit now and then (MinGW-w64's does from frame
    // 45 on): the renders' float bits then differ, though never a cell.
#if defined(__GLIBC__)
    constexpr bool sameLibm = true;
#else
    constexpr bool sameLibm = false;
#endif
    size_t differentCells = 0, differentRenders = 0, first = measured.frames.size();
    for (size_t i = 0; i < measured.frames.size(); ++i) {
        const bool cellsDiffer = measured.frames[i].cells != expected.frames[i].cells;
        const bool renderDiffers = sameLibm && measured.frames[i].render != expected.frames[i].render;
        differentCells += cellsDiffer;
        differentRenders += renderDiffers;
        if (cellsDiffer || renderDiffers)
            first = std::min(first, i);
    }
    EXPECT_EQ(differentCells + differentRenders, 0u)
        << differentCells << " frames' cells and " << differentRenders << " renders differ from " << table
        << ", the first at frame " << first;
}

TEST(DesignedShow, EveryFrameAndSampleIsAsRecorded)
{
    checkShowAsRecorded(CONTENT_BLOB, CONTENT_BLOB_SIZE, "designed_frames.txt", "SHADESHOW_RECORD_DESIGNED_FRAMES");
}

TEST(DesignedShow, EveryFrameAndSampleOfTheSecondShowIsAsRecorded)
{
    checkShowAsRecorded(SECOND_BLOB, SECOND_BLOB_SIZE, "second_frames.txt", "SHADESHOW_RECORD_SECOND_FRAMES");
}

}  // namespace
