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
std::atomic<uint64_t> allocations{0};
}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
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
        platform.now += 40;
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

}  // namespace
