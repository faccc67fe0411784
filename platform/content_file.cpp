/*
 * Loads a whole file into memory, turning away folders and unreadable, empty or oversized files
 * with an exception. The size limit is applied through one helper, first to the size the file
 * system reports and then to the bytes read.
 */
#include "platform/content_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace {

void refuseTooLarge(const std::string& path, uint64_t size)
{
    if (size > CONTENT_FILE_MAX_BYTES)
        throw std::runtime_error(path + " is too large for a content blob");
}

}  // namespace

std::vector<uint8_t> readContentFile(const std::string& path)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw std::runtime_error("cannot read " + path + ": it is a folder, not a content file");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(path, sizeError);
    // When the size cannot be told, reading goes on and the check after it decides.
    if (!sizeError)
        refuseTooLarge(path, size);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    if (bytes.empty())
        throw std::runtime_error(path + " is empty");
    // It may have grown since its size was looked at.
    refuseTooLarge(path, bytes.size());
    return bytes;
}
