// The escape sequences that take a terminal for the show and hand it back,
// shared by every system whose console speaks them.
#pragma once

#include <cstddef>
#include <cstdint>

// What a session has changed; the way back undoes exactly these.
constexpr uint32_t TERMINAL_ALTERNATE_SCREEN = 1u << 0;
constexpr uint32_t TERMINAL_CURSOR_HIDDEN = 1u << 1;
constexpr uint32_t TERMINAL_AUTOWRAP_OFF = 1u << 2;
constexpr uint32_t TERMINAL_TITLE_PUSHED = 1u << 3;

// The alternate screen, cleared, cursor home.
constexpr char ENTER_ALTERNATE_SCREEN[] = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J";

// The bytes that undo `changes`; at most capacity of them. Async-signal-safe.
size_t buildRestoreBytes(char* out, size_t capacity, uint32_t changes);

// The bytes that make `changes` again after a stop, in the order the
// console first made them; the title stack is pushed only when pushTitle.
size_t buildEnterBytes(char* out, size_t capacity, uint32_t changes, bool pushTitle);

// OSC 2 with `title`, control characters turned into spaces (they would end
// the sequence early and let the rest through as sequences of their own),
// cut to fit capacity (at least 6).
size_t buildTitleBytes(char* out, size_t capacity, const char* title);
