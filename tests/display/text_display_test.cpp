// Construction of the display object: zero-fill, progress lines, tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/text_display_instance.h"
#include "display_fixture.h"

namespace {

// Holds a display set up in a test's own memory and the program's shared one to the same captured
// progress text.
const char progressLines[] = "Init colors...\nInit LUT...\n";

TEST(TextDisplayConstruction, PrintsTwoLinesAndZeroFillsTheRest)
{
    auto d = std::make_unique<TextDisplay>();
    // Filled with 0xAB first, so the null pointers below can only come from initTextDisplay and
    // not from memory that make_unique had already zeroed.
    std::memset(d.get(), 0xAB, sizeof(TextDisplay));
    testing::internal::CaptureStdout();
    initTextDisplay(*d);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), progressLines);

    EXPECT_EQ(d->window, nullptr);
    EXPECT_EQ(d->console, nullptr);
    EXPECT_EQ(d->paletteCount, 1024u);
    EXPECT_EQ(d->lut[0x4210], glyphCode(0xB1, 0x0F));
    EXPECT_EQ(std::memcmp(d->lut, sharedDisplay().lut, sizeof d->lut), 0);
}

TEST(TextDisplayConstruction, ProgramDisplayIsBuiltOnceOnFirstUse)
{
    testing::internal::CaptureStdout();
    TextDisplay& first = textDisplay();
    TextDisplay& second = textDisplay();
    // One copy of the lines means the second call built nothing; the capture has to surround the
    // process's first textDisplay() call.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), progressLines);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.paletteCount, 1024u);
}

}  // namespace
