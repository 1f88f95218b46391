#pragma once
// A rectangle in drawing units (left, top, right, bottom), as the view records where it drew.

#include <cstdint>

struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const CRect&) const = default;
};
