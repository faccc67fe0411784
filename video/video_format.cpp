/*
 * Finds a video file's format from the end of its path, by a table of extensions, and answers
 * which formats have sound or need even sides.
 */
#include "video/video_format.h"

#include <cctype>

namespace {

bool endsWith(const std::string& path, const char* extension)
{
    const std::string ending(extension);
    // A path that is nothing but the extension is refused too.
    if (path.size() <= ending.size())
        return false;
    // Only the path's letters are lowered, so extensions must be given in lower case.
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - ending.size() + i])) != ending[i])
            return false;
    return true;
}

}  // namespace

bool videoFormatOf(const std::string& path, VideoFormat& format)
{
    static const struct {
        const char* extension;
        VideoFormat format;
    } KNOWN[] = {{".mp4", VideoFormat::Mp4}, {".webm", VideoFormat::WebM}, {".mkv", VideoFormat::Mkv},
                 {".gif", VideoFormat::Gif}};
    for (const auto& known : KNOWN)
        if (endsWith(path, known.extension)) {
            // Without a match format keeps its old value.
            format = known.format;
            return true;
        }
    return false;
}

bool videoHasSound(VideoFormat format)
{
    return format != VideoFormat::Gif;
}

bool videoNeedsEvenSides(VideoFormat format)
{
    return format == VideoFormat::Mp4 || format == VideoFormat::WebM;
}
