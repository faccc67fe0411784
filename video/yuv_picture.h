// RGB pictures as the 4:2:0 formats carry them: BT.601 in the studio range
// (16 to 235 for brightness), each colour sample the mean of a 2 x 2 block.
#pragma once

#include <cstdint>

// rgb: width x height pixels, 3 bytes each, row by row; both sides even.
// planes and strides: the Y, U and V planes, the last two at half size.
void convertToYuv420(const uint8_t* rgb, uint32_t width, uint32_t height, uint8_t* const planes[3],
                     const int strides[3]);
