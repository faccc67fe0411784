// Pseudo-terminals for the platform tests: a pair with a given size and a
// reader that drains the master side so writers never block.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <pty.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

// Opens a pseudo-terminal of a given size and gathers everything written to it. The code under
// test gets the slave descriptor, while a PtyReader thread drains the master into a string guarded
// by a mutex, which the waiting functions poll from the test's thread. PtyPair owns both
// descriptors and PtyReader only borrows the master, so declare the reader after the pair: it is
// then destroyed, and its thread joined, before the descriptors close.
struct PtyPair {
    int master = -1;
    int slave = -1;
    PtyPair(int columns, int rows)
    {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            ADD_FAILURE() << "openpty failed";
    }
    ~PtyPair()
    {
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
    // A copy would close the same two descriptors a second time.
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    void resize(int columns, int rows) const
    {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
    }
};

// Reads everything the master side receives into a string, on a thread.
class PtyReader {
public:
    explicit PtyReader(int master) : master_(master), thread_([this] { run(); }) {}
    ~PtyReader()
    {
        // The thread sees the flag after at most one 5 ms poll and the read in progress; bytes
        // still in the terminal then are not collected.
        stop_ = true;
        thread_.join();
    }
    // Waits until at least `count` bytes arrived in total (up to 10 s).
    std::string waitForBytes(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                if (bytes_.size() >= count)
                    return bytes_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // On a timeout the test is marked failed but goes on with the shorter string, so callers
        // must not rely on its length.
        ADD_FAILURE() << "the terminal did not receive " << count << " bytes";
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    // Waits until the bytes received so far end with `suffix` (up to 10 s).
    std::string waitForSuffix(const std::string& suffix)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                // Only the current end is compared, so a suffix that is quickly followed by more
                // output can be missed. Wait for bytes after which the writer pauses.
                if (bytes_.size() >= suffix.size() && bytes_.ends_with(suffix))
                    return bytes_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the terminal output does not end as expected";
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    size_t size()
    {
        std::lock_guard lock(mutex_);
        return bytes_.size();
    }

private:
    void run()
    {
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 5) <= 0 || !(fd.revents & POLLIN))
                continue;
            char buffer[65536];
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count > 0) {
                std::lock_guard lock(mutex_);
                bytes_.append(buffer, static_cast<size_t>(count));
            }
        }
    }

    int master_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string bytes_;
    // Declared last so that the mutex, the string and the flag exist before the thread starts to
    // use them.
    std::thread thread_;
};
