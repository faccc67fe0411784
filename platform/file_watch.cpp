// File stamps through the standard library's file system calls, the null
// device by its name on each system.
#include "platform/file_watch.h"

#include <filesystem>
#include <system_error>

FileStamp readFileStamp(const std::string& path)
{
    std::error_code error;
    FileStamp stamp;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return stamp;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error)
        return stamp;
    stamp.exists = true;
    stamp.size = uint64_t(size);
    stamp.modified = int64_t(modified.time_since_epoch().count());
    return stamp;
}

std::FILE* openDiscardingStream()
{
#ifdef _WIN32
    return std::fopen("NUL", "w");
#else
    return std::fopen("/dev/null", "w");
#endif
}
