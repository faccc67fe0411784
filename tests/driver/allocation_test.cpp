// After the first pass has sized the working images, a pass allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "assets/content_blob.h"
#include "driver/startup.h"
#include "platform/null_console.h"
#include "show_fixture.h"

namespace {
// Replaces the global operator new with one that counts, then plays the show headless and compares
// readings of the counter taken between passes. The pass hook steers each run: at Present it
// counts the pass, moves the scripted clock on and takes the readings, and the escape script ends
// the run once enough passes are counted. Memory taken straight from malloc does not show in the
// counter.
std::atomic<uint64_t> allocations{0};
}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for a failure here, so an empty request asks for
    // one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Forwards to the form above, so an array allocation is counted there, once.
void* operator new[](std::size_t size) { return operator new(size); }
// The delete forms are replaced along with new, because memory that came from malloc has to go
// back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(ShowAllocations, PassesAfterTheFirstAllocateNothing)
{
    Scene scene;
    Song song;
    prepareContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song);
    NullConsole console;
    ScriptedPlatform platform;
    CountingAudio audio;
    ShowState state;
    ShowContext context{scene, song, sharedTestDisplay(), console, platform, audio};

    constexpr uint32_t PASSES = 300;
    uint32_t passes = 0;
    uint64_t afterFirstPass = 0, afterLastPass = 0;
    PassHook hook;
    hook.onPhase = [&](PassPhase phase) {
        if (phase != PassPhase::Present)
            return;
        ++passes;
        // The clock moves only as the script says: 300 passes at 40 ms cover 12 seconds of it.
        platform.now += 40;
        // Read at the end of the first pass, so what that pass allocated to size its images is
        // left out of the difference.
        if (passes == 1)
            afterFirstPass = allocations.load();
        if (passes == PASSES)
            afterLastPass = allocations.load();
    };
    platform.escapeScript = [&](uint32_t) { return passes >= PASSES; };
    runShow(context, state, &hook);

    ASSERT_EQ(passes, PASSES);
    EXPECT_EQ(afterLastPass - afterFirstPass, 0u);
}

// A screen whose size the test changes, with the picture filling it.
struct ResizableConsole : NullConsole {
    ScreenSize screen{100, 30, 8, 16};
    bool direct = true;
    ScreenSize screenSize() override { return screen; }
    bool showsDirectColour() override { return direct; }
};

TEST(ShowAllocations, AfterAResizeOnlyTheFirstPassAllocates)
{
    // Both cell modes run, since Half renders two image rows for each row of cells and so sizes
    // its images differently: 40 rows need a height of 80.
    for (CellMode cells : {CellMode::Shade, CellMode::Half}) {
        Scene scene;
        Song song;
        prepareContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song);
        ResizableConsole console;
        ScriptedPlatform platform;
        CountingAudio audio;
        ShowState state;
        ShowContext context{scene, song, sharedTestDisplay(), console, platform, audio,
                            {SizeMode::Fit, 0, 0, cells}};

        constexpr uint32_t PASSES = 120;
        uint32_t passes = 0;
        uint64_t mark = 0, settled = 0, afterResize = 0;
        PassHook hook;
        hook.onPhase = [&](PassPhase phase) {
            if (phase != PassPhase::Present)
                return;
            ++passes;
            platform.now += 40;
            if (passes == 1)
                mark = allocations.load();
            if (passes == 60) {
                // Covers passes 2 to 60, all at 100 x 30.
                settled = allocations.load() - mark;
                console.screen = {120, 40, 8, 16};  // takes effect in the next pass
            }
            // Pass 61 is the first at the new size and may allocate; marking at its end leaves
            // passes 62 to 120 to be held to zero.
            if (passes == 61)
                mark = allocations.load();
            if (passes == PASSES)
                afterResize = allocations.load() - mark;
        };
        platform.escapeScript = [&](uint32_t) { return passes >= PASSES; };
        runShow(context, state, &hook);

        ASSERT_EQ(passes, PASSES);
        EXPECT_EQ(settled, 0u) << "passes at 100 x 30 allocated";
        EXPECT_EQ(afterResize, 0u) << "passes after the resize to 120 x 40 allocated";
        EXPECT_EQ(scene.renderImage->width, 120u);
        EXPECT_EQ(scene.renderImage->height, cells == CellMode::Half ? 80u : 40u);
    }
}

}  // namespace
