// The POSIX clock, sleep and Escape key, the keys typed into a pseudo-terminal.
#include "platform/posix_show_platform.h"

#include "pty_support.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstring>
#include <termios.h>

namespace {

class EscapeOnPty : public testing::Test {
protected:
    PtyPair pty{80, 50};
    PosixShowPlatform platform{pty.slave};

    void SetUp() override
    {
        // The mode the console puts the keyboard in: bytes as they come, no echo.
        termios mode{};
        tcgetattr(pty.slave, &mode);
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        mode.c_cc[VMIN] = 0;
        mode.c_cc[VTIME] = 0;
        tcsetattr(pty.slave, TCSANOW, &mode);
    }

    void type(const char* keys)
    {
        ASSERT_EQ(write(pty.master, keys, std::strlen(keys)), static_cast<ssize_t>(std::strlen(keys)));
        tcdrain(pty.master);
        // The line discipline hands bytes over asynchronously.
        pollfd fd{pty.slave, POLLIN, 0};
        poll(&fd, 1, 1000);
    }
};

TEST_F(EscapeOnPty, EscapeIsReportedOnceThenNoMore)
{
    EXPECT_FALSE(platform.escapePressed());
    type("\x1b");
    EXPECT_TRUE(platform.escapePressed());
    EXPECT_FALSE(platform.escapePressed());
}

TEST_F(EscapeOnPty, KeySequencesAndOtherKeysAreNotEscape)
{
    type("\x1b[A\x1b[1;5D\x1bOQ\x1b[24~x ");
    EXPECT_FALSE(platform.escapePressed());
    // The player's keys among them are kept for the show.
    PlayerKey keys[PLAYER_KEY_QUEUE];
    const uint32_t count = platform.takePlayerKeys(keys, PLAYER_KEY_QUEUE);
    EXPECT_EQ(std::vector<PlayerKey>(keys, keys + count),
              (std::vector<PlayerKey>{PlayerKey::LongForward, PlayerKey::Back, PlayerKey::PlayPause}));
    type("\x1b[B\x1b");
    EXPECT_TRUE(platform.escapePressed());
}

TEST_F(EscapeOnPty, QEndsTheShowAsEscapeDoes)
{
    type("mq");
    EXPECT_TRUE(platform.escapePressed());
}

TEST(PosixShowPlatform, NoKeyboardNoEscape)
{
    PosixShowPlatform platform(-1);
    EXPECT_FALSE(platform.escapePressed());
}

TEST(PosixShowPlatform, SleepLastsAtLeastItsTimeOnTheTickCount)
{
    PosixShowPlatform platform(-1);
    const uint32_t before = platform.tickCount();
    platform.sleep(30);
    const uint32_t elapsed = platform.tickCount() - before;  // unsigned, survives a wrap
    // A millisecond count truncates: 30 ms of sleep can read as 29.
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 10000u);
}

}  // namespace
