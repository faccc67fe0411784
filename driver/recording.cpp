/*
 * Runs the show against a captured terminal and writes what that terminal is sent to a file as
 * timed events. StampingConsole forwards each call to the capture's console, then moves the
 * captured bytes to CastWriter with the current show time. CastWriter joins bytes of the same time
 * into one event and gathers the encoded events into blocks. The order matters at both ends: the
 * header goes in before any output, and after the run the capture is closed, its last bytes are
 * stamped and the writer is finished.
 */
#include "driver/recording.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "driver/cast_format.h"
#include "driver/simulated_platform.h"
#include "platform/terminal_capture.h"

namespace {

// Lines are gathered up to this size before they go to the file.
constexpr size_t WRITE_BLOCK_BYTES = 1 << 20;

// Bytes pass through two buffers: moment_ holds the raw output of one time, lines_ the encoded
// text waiting for the file. Only finish empties both; the destructor just closes the file, so a
// recording cut short by an exception lacks what was still buffered.
class CastWriter {
public:
    explicit CastWriter(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb"))
    {
        if (file_ == nullptr)
            fail();
        // A flush comes only after an event has taken lines_ past the block size, so the spare
        // half lets that event fit without a new allocation, unless it is very large.
        lines_.reserve(WRITE_BLOCK_BYTES * 2);
    }
    ~CastWriter()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    CastWriter(const CastWriter&) = delete;
    CastWriter& operator=(const CastWriter&) = delete;

    // Goes straight to lines_, past the waiting moment, so it has to be called before the first
    // output.
    void header(const std::string& text) { lines_ += text; }

    // Bytes of the same moment join the event waiting to be written.
    void output(uint32_t milliseconds, const std::string& bytes)
    {
        // A call that wrote nothing neither ends the waiting moment nor changes its time.
        if (bytes.empty())
            return;
        // With bytes at 40, 40 and 80 ms, the first two make one event, and the third pushes it
        // out and starts the next.
        if (!moment_.empty() && milliseconds != momentMs_)
            endMoment();
        momentMs_ = milliseconds;
        moment_ += bytes;
    }

    RecordingSummary finish()
    {
        // The waiting moment must become a line before the flush, or the last event would be lost.
        // Call this once: it leaves no file open.
        endMoment();
        flush();
        const int closed = std::fclose(file_);
        // Cleared before the check, so that the destructor does not close the file again when fail
        // throws. The close is checked because buffered data may only reach the disk there, and a
        // full disk show only then.
        file_ = nullptr;
        if (closed != 0)
            fail();
        return summary_;
    }

private:
    void endMoment()
    {
        if (moment_.empty())
            return;
        appendCastOutput(lines_, momentMs_, moment_);
        summary_.events += 1;
        summary_.lastMilliseconds = momentMs_;
        moment_.clear();
        if (lines_.size() >= WRITE_BLOCK_BYTES)
            flush();
    }

    void flush()
    {
        if (std::fwrite(lines_.data(), 1, lines_.size(), file_) != lines_.size())
            fail();
        // Counted once the whole block is written, header included, so the sum is the size of the
        // file.
        summary_.bytes += lines_.size();
        lines_.clear();
    }

    [[noreturn]] void fail() const
    {
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    }

    std::string path_;
    std::FILE* file_;
    std::string lines_;
    std::string moment_;
    uint32_t momentMs_ = 0;
    RecordingSummary summary_;
};

// The capture's console, with what each call wrote taken out and stamped
// with the simulated show time.
class StampingConsole final : public Console {
public:
    // Only references are kept, so the capture, the show and the writer must outlive this console.
    StampingConsole(TerminalCapture& capture, SimulatedShow& show, CastWriter& cast)
        : capture_(capture), terminal_(capture.console()), show_(show), cast_(cast)
    {
    }

    ConsoleHandle createScreenBuffer() override { return stamped(terminal_.createScreenBuffer()); }
    void setActiveScreenBuffer(ConsoleHandle buffer) override
    {
        terminal_.setActiveScreenBuffer(buffer);
        stamp();
    }
    void setScreenBufferSize(ConsoleHandle buffer, int columns, int rows) override
    {
        terminal_.setScreenBufferSize(buffer, columns, rows);
        stamp();
    }
    void setMode(ConsoleHandle buffer, uint32_t mode) override
    {
        terminal_.setMode(buffer, mode);
        stamp();
    }
    void setTitle(const char* title) override
    {
        terminal_.setTitle(title);
        stamp();
    }
    WindowHandle findWindow(const char* title) override { return stamped(terminal_.findWindow(title)); }
    void showMaximised(WindowHandle window) override
    {
        terminal_.showMaximised(window);
        stamp();
    }
    void setCursorInfo(ConsoleHandle buffer, uint32_t size, bool visible) override
    {
        terminal_.setCursorInfo(buffer, size, visible);
        stamp();
    }
    void writeCells(ConsoleHandle buffer, const ConsoleCell* cells, int columns, int rows) override
    {
        terminal_.writeCells(buffer, cells, columns, rows);
        stamp();
    }
    ScreenSize screenSize() override { return stamped(terminal_.screenSize()); }
    bool showsDirectColour() override { return stamped(terminal_.showsDirectColour()); }
    void writeColourCells(ConsoleHandle buffer, const ColourCell* cells, int columns, int rows) override
    {
        terminal_.writeColourCells(buffer, cells, columns, rows);
        stamp();
    }

    // Whatever is left, the restore after the show among it.
    void stamp()
    {
        capture_.takeBytes(bytes_);
        // Times count from the span's start, so a show begun at 60000 ms has its output of 61000
        // ms stamped 1000.
        cast_.output(show_.clock.now - show_.request.span.fromMs, bytes_);
        bytes_.clear();
        // Ctrl-C ends the recording as Escape ends the show: with the fade-out.
        if (capture_.interrupted())
            show_.clock.stopRequested = true;
    }

private:
    // The argument is evaluated before the body runs, so the forwarded call has already written
    // its bytes when stamp collects them.
    template <typename T>
    T stamped(T result)
    {
        stamp();
        return result;
    }

    TerminalCapture& capture_;
    Console& terminal_;
    SimulatedShow& show_;
    CastWriter& cast_;
    std::string bytes_;
};

}  // namespace

RecordingSummary runRecording(Scene& scene, Song& song, TextDisplay& display, TerminalCapture& capture,
                              ShowPlatform& floatingPointMode, const RecordingRequest& request)
{
    // Opened first, so a path that cannot be written fails before the show is run.
    CastWriter cast(request.path);
    cast.header(castHeader(request.picture.columns, request.picture.rows, RECORDING_TITLE));
    SimulatedShow show;
    show.request = request;
    show.songStream = request.songStream;
    StampingConsole console(capture, show, cast);
    show.run(scene, song, display, console, floatingPointMode);
    // Closed before the last stamp, so that bytes sent by the closing still reach the recording,
    // at the time the show's clock stopped on.
    capture.close();
    console.stamp();
    return cast.finish();
}
