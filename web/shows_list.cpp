// Writes the site's list of its shows, run by the web build under node:
//   shows_list OUTPUT FILE...
// one FILE of the site per built-in show, in the program's order. The title
// card offers every show from this list, so that a visit fetches the blob of
// the one it plays and no other.
#include <cstdio>
#include <string>

#include "assets/builtin_shows.h"
#include "content/content_reader.h"
#include "driver/chapter_times.h"

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

long milliseconds(double seconds)
{
    return long(seconds * 1000.0 + 0.5);
}

std::string showEntry(const BuiltinShow& show, const char* file)
{
    const ShowChapters about = readShowChapters(show.data, show.size);
    std::string entry = "  {\"name\": " + quoted(show.name) + ", \"file\": " + quoted(file) +
                        ", \"ms\": " + std::to_string(milliseconds(about.flightSeconds)) + ", \"chapters\": [";
    for (size_t i = 0; i < about.chapters.size(); ++i)
        entry += std::string(i ? ", " : "") + "{\"name\": " + quoted(about.chapters[i].name) +
                 ", \"ms\": " + std::to_string(milliseconds(about.chapters[i].startSeconds)) + "}";
    return entry + "]}";
}

}  // namespace

int main(int argc, char** argv)
{
    size_t count = 0;
    const BuiltinShow* shows = builtinShows(count);
    if (argc != int(count) + 2) {
        std::fprintf(stderr, "shows_list: give the output and one site file for each of the shows %s\n",
                     builtinShowNames().c_str());
        return 2;
    }
    std::string list = "[\n";
    try {
        for (size_t i = 0; i < count; ++i)
            list += showEntry(shows[i], argv[i + 2]) + (i + 1 < count ? ",\n" : "\n");
    } catch (const ContentError& broken) {
        std::fprintf(stderr, "shows_list: a built-in show is broken: %s\n", broken.what());
        return 1;
    }
    list += "]\n";
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(list.data(), 1, list.size(), out) != list.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "shows_list: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
