// The POSIX terminal console writing into an unnamed temporary file, read
// back from where the previous read ended.
#include "platform/terminal_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "platform/terminal_console.h"
#include "platform/terminal_restore.h"

namespace {

// The file must exist before the console that writes to it.
struct TemporaryFile {
    std::FILE* file = std::tmpfile();
    TemporaryFile()
    {
        if (file == nullptr)
            throw std::runtime_error(std::string("cannot make a temporary file for the recording: ") +
                                     std::strerror(errno));
    }
    ~TemporaryFile() { std::fclose(file); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    int descriptor() const { return fileno(file); }
};

class FileTerminalCapture final : public TerminalCapture {
public:
    // No keyboard: the show on a file has no keys but Ctrl-C.
    explicit FileTerminalCapture(ColourMode mode) : console_(mode, file_.descriptor(), -1) {}

    Console& console() override { return console_; }

    void takeBytes(std::string& out) override
    {
        char chunk[65536];
        for (;;) {
            const ssize_t got = pread(file_.descriptor(), chunk, sizeof chunk, readTo_);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw std::runtime_error(std::string("cannot read back the recording's bytes: ") +
                                         std::strerror(errno));
            if (got == 0)
                return;
            out.append(chunk, size_t(got));
            readTo_ += got;
        }
    }

    void close() override { console_.restore(); }
    bool interrupted() override { return interruptRequested(); }

private:
    TemporaryFile file_;
    TerminalConsole console_;
    off_t readTo_ = 0;
};

}  // namespace

std::unique_ptr<TerminalCapture> openTerminalCapture(ColourMode mode)
{
    return std::make_unique<FileTerminalCapture>(mode);
}
