// Reads the song stream that follows the scene in the content blob.
#pragma once

#include "content/content_reader.h"
#include "music/song.h"

// Reads the song at the reader's cursor into an empty song and leaves the
// cursor just past it. Throws ContentError with a one-line message naming the
// track and note when the blob ends early, a divisor is 0 or the whole note
// is negative or not finite; whatever was read by then is released with the
// song.
void loadSong(ContentReader& reader, Song& song);

// Reads one instrument record (id, partial count, partials) into an
// instrument whose partials are not yet allocated.
void readInstrument(ContentReader& reader, Instrument& instrument);
