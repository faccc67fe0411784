// Reading back what a Windows console shows, for tests: the active screen
// buffer's cells and text, and the console title.
#pragma once

#include <windows.h>

#include <string>

// A handle on whichever screen buffer is active now.
struct ActiveBuffer {
    HANDLE handle = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ActiveBuffer() = default;
    ActiveBuffer(const ActiveBuffer&) = delete;
    ActiveBuffer& operator=(const ActiveBuffer&) = delete;
    ~ActiveBuffer()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }

    // The buffer's size in cells; 0 x 0 when it cannot be read.
    COORD size() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        return GetConsoleScreenBufferInfo(handle, &info) ? info.dwSize : COORD{0, 0};
    }

    // `length` characters from (column, row), in the output code page.
    std::string text(int column, int row, int length) const
    {
        std::string characters(size_t(length), '\0');
        DWORD read = 0;
        ReadConsoleOutputCharacterA(handle, characters.data(), DWORD(length), COORD{SHORT(column), SHORT(row)}, &read);
        characters.resize(read);
        return characters;
    }

    // Writes text at (column, row).
    bool write(int column, int row, const std::string& text) const
    {
        DWORD written = 0;
        return WriteConsoleOutputCharacterA(handle, text.data(), DWORD(text.size()), COORD{SHORT(column), SHORT(row)},
                                            &written) &&
               written == text.size();
    }

    // The cells of the top-left columns x rows as Unicode; false when they cannot be read.
    bool readCells(CHAR_INFO* cells, int columns, int rows) const
    {
        SMALL_RECT region{0, 0, SHORT(columns - 1), SHORT(rows - 1)};
        return ReadConsoleOutputW(handle, cells, COORD{SHORT(columns), SHORT(rows)}, COORD{0, 0}, &region) &&
               region.Right == columns - 1 && region.Bottom == rows - 1;
    }
};

inline std::string consoleTitle()
{
    char title[1024] = {};
    GetConsoleTitleA(title, sizeof title);
    return title;
}
