/*
 * Keeps one static table that pairs each show's name with its blob; the lookup and the list of
 * names both read it, so a new row reaches both.
 */
#include "assets/builtin_shows.h"

#include <cctype>

#include "assets/content_blob.h"

namespace {

bool sameName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must end together: "tou" matches three letters of "tour" but is refused here.
    return i == a.size() && b[i] == '\0';
}

}  // namespace

const BuiltinShow* builtinShows(size_t& count)
{
    // The sizes are read at run time: the arrays live in other translation units.
    static const BuiltinShow shows[] = {
        {"tour", CONTENT_BLOB, CONTENT_BLOB_SIZE},
        {"orrery", SECOND_BLOB, SECOND_BLOB_SIZE},
    };
    count = sizeof shows / sizeof shows[0];
    // The table is static, so this pointer, and the ones findBuiltinShow returns into it, stay
    // valid after the call.
    return shows;
}

const BuiltinShow* findBuiltinShow(const std::string& name)
{
    size_t count = 0;
    const BuiltinShow* shows = builtinShows(count);
    for (size_t i = 0; i < count; ++i)
        if (sameName(name, shows[i].name))
            return &shows[i];
    return nullptr;
}

std::string builtinShowNames()
{
    size_t count = 0;
    const BuiltinShow* shows = builtinShows(count);
    std::string names;
    for (size_t i = 0; i < count; ++i)
        names += (i ? ", " : "") + std::string(shows[i].name);
    return names;
}
