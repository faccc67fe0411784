#include "tools/authoring/content_file.h"

#include <fstream>
#include <iterator>

#include "assets/content_blob.h"

const uint8_t* ContentBytes::data() const { return file.empty() ? CONTENT_BLOB : file.data(); }

uint32_t ContentBytes::size() const { return file.empty() ? CONTENT_BLOB_SIZE : uint32_t(file.size()); }

bool readContentFile(const std::string& path, ContentBytes& content)
{
    content.file.clear();
    if (path.empty())
        return true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
