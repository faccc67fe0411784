// The sequences of the terminal session, free of any system call.
#include "platform/terminal_sequences.h"

#include <cstring>

namespace {

// Appends text whole or not at all: when it does not fit, n comes back unchanged, so no sequence
// is ever cut short. No terminating zero is written; callers go by the returned length.
size_t append(char* out, size_t n, size_t capacity, const char* text)
{
    const size_t length = std::strlen(text);
    if (n + length > capacity)
        return n;
    std::memcpy(out + n, text, length);
    return n + length;
}

}  // namespace

// The order matters: leaving the alternate screen restores the cursor and
// rendition saved on entry, so the final SGR 0 comes after it.
size_t buildRestoreBytes(char* out, size_t capacity, uint32_t changes)
{
    // With all four changes set this comes to 7 + 5 + 8 + 6 + 4 = 30 bytes.
    size_t n = 0;
    if (changes & TERMINAL_TITLE_PUSHED)
        n = append(out, n, capacity, "\x1b[23;0t");
    if (changes & TERMINAL_AUTOWRAP_OFF)
        n = append(out, n, capacity, "\x1b[?7h");
    if (changes & TERMINAL_ALTERNATE_SCREEN)
        n = append(out, n, capacity, "\x1b[?1049l");
    if (changes & TERMINAL_CURSOR_HIDDEN)
        n = append(out, n, capacity, "\x1b[?25h");
    return append(out, n, capacity, "\x1b[0m");
}

size_t buildEnterBytes(char* out, size_t capacity, uint32_t changes, bool pushTitle)
{
    size_t n = 0;
    if (changes & TERMINAL_ALTERNATE_SCREEN)
        n = append(out, n, capacity, "\x1b[?1049h");
    if (changes & TERMINAL_AUTOWRAP_OFF)
        n = append(out, n, capacity, "\x1b[?7l");
    // A resume without a stop before it still has the title on the stack; a second push would
    // outlast the single pop of the way back.
    if ((changes & TERMINAL_TITLE_PUSHED) && pushTitle)
        n = append(out, n, capacity, "\x1b[22;0t");
    if (changes & TERMINAL_CURSOR_HIDDEN)
        n = append(out, n, capacity, "\x1b[?25l");
    return n;
}

size_t buildTitleBytes(char* out, size_t capacity, const char* title)
{
    const char prefix[] = "\x1b]2;";
    std::memcpy(out, prefix, sizeof prefix - 1);
    size_t n = sizeof prefix - 1;
    // With capacity 1100 the loop stops at n = 1098, after 1094 title bytes, which leaves room for
    // the closing BEL.
    for (const char* c = title; *c != '\0' && n < capacity - 2; ++c) {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative and turn into
        // spaces.
        const auto byte = static_cast<unsigned char>(*c);
        out[n++] = (byte < 0x20 || byte == 0x7F) ? ' ' : static_cast<char>(byte);
    }
    out[n++] = '\a';
    return n;
}
