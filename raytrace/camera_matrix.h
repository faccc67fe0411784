// The camera as a 4 x 4 row-major matrix whose columns are the side, up and
// forward axes and the eye position; the last row is (0, 0, 0, 1).
#pragma once

struct CameraMatrix {
    float m[16];  // element (row r, column c) at 4 * r + c
};
