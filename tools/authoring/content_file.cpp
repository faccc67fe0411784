/*
 * Chooses between two sources of content: an empty `file` means the embedded blob, and data() and
 * size() test the same condition, so they agree.
 */
#include "tools/authoring/content_file.h"

#include "assets/content_blob.h"
#include "platform/content_file.h"

const uint8_t* ContentBytes::data() const { return file.empty() ? CONTENT_BLOB : file.data(); }

uint32_t ContentBytes::size() const { return file.empty() ? CONTENT_BLOB_SIZE : uint32_t(file.size()); }

ContentBytes readContentBytes(const std::string& path)
{
    ContentBytes content;
    if (!path.empty())
        content.file = readContentFile(path);
    return content;
}
