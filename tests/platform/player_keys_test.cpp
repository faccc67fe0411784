// The console key records of Windows as the player's keys: by virtual-key
// code where the key types nothing, by character where it does.
#include "platform/player_keys.h"

#include <gtest/gtest.h>

namespace {

struct ConsoleKeyCase {
    uint16_t virtualKey;
    uint32_t character;
    bool isKey;
    PlayerKey key;
};

constexpr uint16_t VIRTUAL_KEY_SPACE = 0x20, VIRTUAL_KEY_END = 0x23, VIRTUAL_KEY_F1 = 0x70;

const ConsoleKeyCase CONSOLE_KEY_CASES[] = {
    {VIRTUAL_KEY_LEFT, 0, true, PlayerKey::Back},
    {VIRTUAL_KEY_RIGHT, 0, true, PlayerKey::Forward},
    {VIRTUAL_KEY_DOWN, 0, true, PlayerKey::LongBack},
    {VIRTUAL_KEY_UP, 0, true, PlayerKey::LongForward},
    {VIRTUAL_KEY_HOME, 0, true, PlayerKey::Start},
    {VIRTUAL_KEY_PAGE_UP, 0, true, PlayerKey::PreviousChapter},
    {VIRTUAL_KEY_PAGE_DOWN, 0, true, PlayerKey::NextChapter},
    {VIRTUAL_KEY_SPACE, ' ', true, PlayerKey::PlayPause},
    {'K', 'k', true, PlayerKey::PlayPause},
    {'M', 'm', true, PlayerKey::Mute},
    {0xBF, '?', true, PlayerKey::Help},  // on a US keyboard
    {0xDB, '[', true, PlayerKey::PreviousChapter},
    {0xDD, ']', true, PlayerKey::NextChapter},
    {'0', '0', true, PlayerKey::Tenth0},
    {'9', '9', true, PlayerKey(uint8_t(PlayerKey::Tenth0) + 9)},
    {VIRTUAL_KEY_END, 0, false, PlayerKey::PlayPause},
    {VIRTUAL_KEY_F1, 0, false, PlayerKey::PlayPause},
    {'Q', 'q', false, PlayerKey::PlayPause},  // ends the show as Escape does: no player key
    {'K', 'K', false, PlayerKey::PlayPause},  // Shift-K types another character
};

TEST(PlayerKeys, ConsoleKeyRecordsBecomeTheseKeys)
{
    for (const ConsoleKeyCase& c : CONSOLE_KEY_CASES) {
        PlayerKey key = PlayerKey::Help;
        const bool isKey = playerKeyForConsoleKey(c.virtualKey, c.character, key);
        EXPECT_EQ(isKey, c.isKey) << "virtual key " << c.virtualKey << ", character " << c.character;
        if (isKey && c.isKey) {
            EXPECT_EQ(int(key), int(c.key)) << "virtual key " << c.virtualKey;
        }
    }
}

}  // namespace
