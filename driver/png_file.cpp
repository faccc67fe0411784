#include "driver/png_file.h"

#include <stdexcept>

// stb's PNG writer is header-only, so the same code builds for every platform
// (Debian's libstb-dev on Linux, the header alone in cross builds).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

void writePng(const std::string& path, const RgbPicture& picture)
{
    const int stride = int(picture.width) * 3;
    if (!stbi_write_png(path.c_str(), int(picture.width), int(picture.height), 3, picture.rgb.data(), stride))
        throw std::runtime_error("cannot write " + path);
}
