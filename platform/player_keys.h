// The keys a viewer moves the show with, whatever keyboard they came from.
#pragma once

#include <cstdint>

enum class PlayerKey : uint8_t {
    PlayPause,        // Space, k
    Back,             // Left: 5 s back
    Forward,          // Right: 5 s on
    LongBack,         // Down: 30 s back
    LongForward,      // Up: 30 s on
    Start,            // Home
    PreviousChapter,  // PageUp, [
    NextChapter,      // PageDown, ]
    Mute,             // m
    Help,             // ?
    Tenth0,           // 0 to 9: that tenth of the show, Tenth0 + digit
    Tenth9 = Tenth0 + 9,
};

// Keys kept between a platform's reads of the keyboard and the show's
// taking them; more are dropped, as a held key's repeats would be merged anyway.
constexpr uint32_t PLAYER_KEY_QUEUE = 16;

struct PlayerKeyQueue {
    PlayerKey keys[PLAYER_KEY_QUEUE] = {};
    uint32_t count = 0;
};

inline void pushKey(PlayerKeyQueue& queue, PlayerKey key)
{
    if (queue.count < PLAYER_KEY_QUEUE)
        queue.keys[queue.count++] = key;
}

// Moves up to `capacity` keys out, oldest first; returns how many.
inline uint32_t takeKeys(PlayerKeyQueue& queue, PlayerKey* keys, uint32_t capacity)
{
    const uint32_t taken = queue.count < capacity ? queue.count : capacity;
    for (uint32_t i = 0; i < taken; ++i)
        keys[i] = queue.keys[i];
    for (uint32_t i = taken; i < queue.count; ++i)
        queue.keys[i - taken] = queue.keys[i];
    queue.count -= taken;
    return taken;
}

// Windows virtual-key codes of the keys the player reads from console input records.
constexpr uint16_t VIRTUAL_KEY_PAGE_UP = 0x21;
constexpr uint16_t VIRTUAL_KEY_PAGE_DOWN = 0x22;
constexpr uint16_t VIRTUAL_KEY_HOME = 0x24;
constexpr uint16_t VIRTUAL_KEY_LEFT = 0x25;
constexpr uint16_t VIRTUAL_KEY_UP = 0x26;
constexpr uint16_t VIRTUAL_KEY_RIGHT = 0x27;
constexpr uint16_t VIRTUAL_KEY_DOWN = 0x28;

// The key a character typed on its own stands for; false for the rest.
// 'q' is not among them: it ends the show as Escape does.
inline bool playerKeyForCharacter(uint32_t character, PlayerKey& key)
{
    switch (character) {
    case ' ':
    case 'k': key = PlayerKey::PlayPause; return true;
    case '[': key = PlayerKey::PreviousChapter; return true;
    case ']': key = PlayerKey::NextChapter; return true;
    case 'm': key = PlayerKey::Mute; return true;
    case '?': key = PlayerKey::Help; return true;
    default: break;
    }
    if (character >= '0' && character <= '9') {
        key = PlayerKey(uint8_t(PlayerKey::Tenth0) + (character - '0'));
        return true;
    }
    return false;
}

// The key a console key record stands for: the arrows, Home and the page
// keys by their virtual-key code, the rest by the character they typed.
inline bool playerKeyForConsoleKey(uint16_t virtualKey, uint32_t character, PlayerKey& key)
{
    switch (virtualKey) {
    case VIRTUAL_KEY_LEFT: key = PlayerKey::Back; return true;
    case VIRTUAL_KEY_RIGHT: key = PlayerKey::Forward; return true;
    case VIRTUAL_KEY_DOWN: key = PlayerKey::LongBack; return true;
    case VIRTUAL_KEY_UP: key = PlayerKey::LongForward; return true;
    case VIRTUAL_KEY_HOME: key = PlayerKey::Start; return true;
    case VIRTUAL_KEY_PAGE_UP: key = PlayerKey::PreviousChapter; return true;
    case VIRTUAL_KEY_PAGE_DOWN: key = PlayerKey::NextChapter; return true;
    default: return playerKeyForCharacter(character, key);
    }
}
