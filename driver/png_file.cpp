/*
 * Hands an RgbPicture's packed bytes to stb's writer and turns its zero result into an exception;
 * the pair form runs two such writes and holds back their failures until both have ended.
 */
#include "driver/png_file.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/thread_start.h"

// stb's PNG writer is header-only, so the same code builds for every platform
// (Debian's libstb-dev on Linux, the header alone in cross builds).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

void writePng(const std::string& path, const RgbPicture& picture)
{
    // Bytes from one row to the next, without padding: 640 pixels take 1920.
    const int stride = int(picture.width) * 3;
    if (!stbi_write_png(path.c_str(), int(picture.width), int(picture.height), 3, picture.rgb.data(), stride))
        throw std::runtime_error("cannot write " + path);
}

void writePngPair(const std::string& firstPath, const RgbPicture& first, const std::string& secondPath,
                  const RgbPicture& second)
{
    std::exception_ptr secondError;
    auto writeSecond = [&] {
        // An exception leaving a thread's function would end the program, so it is kept for the
        // caller's thread.
        try {
            writePng(secondPath, second);
        } catch (...) {
            secondError = std::current_exception();
        }
    };
    std::thread helper;
    try {
        helper = startThread(writeSecond);
    } catch (const std::system_error&) {
        // Without a helper the second file is written here, before the first.
        writeSecond();
    }
    std::exception_ptr firstError;
    try {
        writePng(firstPath, first);
    } catch (...) {
        firstError = std::current_exception();
    }
    // Must come before any rethrow: destroying a joinable thread terminates the program, and
    // secondError may only be read once the helper is done.
    if (helper.joinable())
        helper.join();
    if (firstError)
        std::rethrow_exception(firstError);
    if (secondError)
        std::rethrow_exception(secondError);
}
