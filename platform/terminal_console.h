// The console of a POSIX terminal: the alternate screen stands for the
// screen buffer, xterm window controls for the window, and every frame is
// written as one block of escape sequences and UTF-8 glyphs.
#pragma once

#include "platform/console.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_frame.h"

#include <cstddef>

// Whether standard output is a terminal the show can run on.
bool standardOutputIsTerminal();

class TerminalConsole final : public Console {
public:
    // Writes to outputFd and reads the keyboard mode from keyboardFd, which
    // is ignored unless it is a terminal. Nothing changes on the terminal
    // before the first Console call.
    explicit TerminalConsole(ColourMode colourMode, int outputFd = 1, int keyboardFd = 0);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    ConsoleHandle createScreenBuffer() override;
    void setActiveScreenBuffer(ConsoleHandle buffer) override;
    void setScreenBufferSize(ConsoleHandle buffer, int columns, int rows) override;
    void setMode(ConsoleHandle buffer, uint32_t mode) override;
    void setTitle(const char* title) override;
    WindowHandle findWindow(const char* title) override;
    void showMaximised(WindowHandle window) override;
    void setCursorInfo(ConsoleHandle buffer, uint32_t size, bool visible) override;
    void writeCells(ConsoleHandle buffer, const ConsoleCell* cells, int columns, int rows) override;
    ScreenSize screenSize() override;
    bool showsDirectColour() override;
    void writeColourCells(ConsoleHandle buffer, const ColourCell* cells, int columns, int rows) override;

    // Hands the terminal back as it was; the console writes nothing after.
    void restore();
    // The descriptor to read keys from, -1 when the keyboard is no terminal.
    int keyboardDescriptor() const { return keyboardFd_; }
    // Bytes and write calls of the last frame.
    size_t lastFrameBytes() const { return lastFrameBytes_; }
    int lastFrameWriteCalls() const { return lastFrameWriteCalls_; }

private:
    bool begin();
    void send(const char* text);
    void querySize();
    void refreshSize();
    FramePlacement place(int columns, int rows) const;
    void writeFrame(size_t length);

    int outputFd_;
    int keyboardFd_;
    bool sessionOwner_ = false;
    bool titlePushed_ = false;
    bool sizeKnown_ = false;
    int terminalColumns_ = 0;  // 0 when the terminal does not tell
    int terminalRows_ = 0;
    int cellWidth_ = 0;   // pixels, 0 when the terminal does not tell
    int cellHeight_ = 0;
    bool cellSizeAnswered_ = false;  // the terminal answered CSI 16 t
    size_t lastFrameBytes_ = 0;
    int lastFrameWriteCalls_ = 0;
    FrameEncoder encoder_;
    char titleBytes_[1100];
    size_t titleLength_ = 0;  // of the last title set, kept to set it again after a suspension
};
