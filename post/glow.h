// Glow: a soft halo of the over-bright part of the frame, gathered over a
// fixed window of offsets with a cone weight, clamped at the image edges.
#pragma once

#include <cstdint>

struct Image;
enum class VectorIsa : uint8_t;

// The destination is resized to the source; its channels 0-2 receive the
// glow of the source's channels 0-2. Channel 3 carries no meaning (it stays 0
// for a finite source).
void applyGlow(Image& destination, const Image& source, float factor, float strength);

// The same with the kernel compiled for isa, which must be usable
// (vectorIsaUsable); every one gives the same result to the bit.
void applyGlowOn(VectorIsa isa, Image& destination, const Image& source, float factor, float strength);
