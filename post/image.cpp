/*
 * Allocates and frees the pixel array, whose floats start out uninitialised.
 */
#include "post/image.h"

Image::Image(uint32_t w, uint32_t h) : pixels(new float[size_t(w) * h * 4]), width(w), height(h) {}

Image::~Image() { delete[] pixels; }
