// The console as escape sequences: the alternate screen stands for the
// screen buffer, xterm window controls for the window, and every frame is
// one block of bytes from the frame encoder. What reaches the terminal and
// what is known of it pass through a TerminalLink, one per system: a POSIX
// terminal, a Windows console that speaks VT, bytes kept in memory.
#pragma once

#include "platform/console.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_frame.h"
#include "platform/terminal_answers.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct TerminalGrid {
    bool known = false;  // false: the terminal does not tell its size
    int columns = 0;
    int rows = 0;
    int cellWidth = 0;  // pixels, 0 when not told
    int cellHeight = 0;
};

struct TerminalLink {
    virtual ~TerminalLink() = default;
    // Takes the terminal for the show; the first call opens the session.
    // False once it is handed back or when it cannot be had. Sets retaken
    // when another program had the terminal meanwhile: what the show drew
    // and titled is gone.
    virtual bool take(bool& retaken) = 0;
    // Records a change (TERMINAL_* bits) for the way back.
    virtual void noteChange(uint32_t change) = 0;
    // Writes every byte; returns the number of write calls, -1 on failure.
    virtual int write(const char* data, size_t length) = 0;
    // The alternate screen is up: the keyboard goes raw and the terminal
    // is asked what it can do.
    virtual TerminalAnswers screenEntered() = 0;
    virtual TerminalGrid grid() = 0;
    // True once per resize noticed since the last call.
    virtual bool takeResize() = 0;
    virtual void pause(int milliseconds) = 0;
    // Hands the terminal back as it was. Safe to call more than once.
    virtual void close() = 0;
    // Whether xterm's window controls (the size request, maximising, the
    // title stack) are sent; consoles that keep the title themselves and
    // cannot be resized by a program leave them out.
    virtual bool windowControls() const { return true; }
};

class TerminalScreen : public Console {
public:
    // Nothing reaches the link before the first Console call.
    TerminalScreen(TerminalLink& link, ColourMode colourMode);
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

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

    TerminalLink& link_;
    bool titlePushed_ = false;
    TerminalGrid grid_;
    bool cellSizeAnswered_ = false;  // the terminal answered CSI 16 t
    size_t lastFrameBytes_ = 0;
    int lastFrameWriteCalls_ = 0;
    FrameEncoder encoder_;
    char titleBytes_[1100];
    size_t titleLength_ = 0;  // of the last title set, kept to set it again after a suspension
};

// A link that keeps the bytes in memory, for a terminal of unknown size:
// the bytes a recording is made of, and what tests compare.
struct MemoryTerminalLink final : TerminalLink {
    std::string bytes;  // everything written, the way back included
    bool controls = true;  // what windowControls() answers
    uint32_t changes = 0;
    bool open = false;
    bool closed = false;

    bool take(bool& retaken) override;
    void noteChange(uint32_t change) override { changes |= change; }
    int write(const char* data, size_t length) override;
    TerminalAnswers screenEntered() override { return {}; }
    TerminalGrid grid() override { return {}; }
    bool takeResize() override { return false; }
    void pause(int) override {}
    void close() override;
    bool windowControls() const override { return controls; }
};
