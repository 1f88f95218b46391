#pragma once
// Everything a view's paint reads, gathered so that the view can tell whether a new paint would
// show anything else than the last one: its own zoom, scroll, markers and size, the document's
// trigger position, and each signal's settings and the version of its values. A view repaints
// only when this changed (or when the window system asks).
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

class CKorvaneView;
class CSignal;

struct SignalLook {
    const CSignal* signal = nullptr;
    uint64_t values = 0; // the generation of the values' change summary
    int32_t count = 0;
    std::u16string name;
    int32_t numBits = 0;
    int32_t firstBit = 0;
    uint32_t mask = 0;
    bool freeze = false;
    bool expanded = false;
    bool selected = false;
    bool analog = false;
    int32_t laneGap = 0;
    int32_t laneHeight = 0;
    int32_t busHeight = 0;
    int32_t colorTheme = 0;
    int32_t min = 0;
    int32_t max = 0;
    int32_t graphHeight = 0;
    int32_t radix = 0;

    bool operator==(const SignalLook&) const = default;
};

struct ViewLook {
    int32_t width = 0;
    int32_t height = 0;
    double zoom = 0;
    int32_t step = 0;
    int32_t firstSample = 0;
    int32_t scrollY = 0;
    int32_t marker1 = 0;
    int32_t marker2 = 0;
    int32_t triggerIndex = 0;
    std::vector<SignalLook> rows;

    bool operator==(const ViewLook&) const = default;
};

// Fills look with what view shows now (reusing its storage).
void TakeLook(const CKorvaneView& view, ViewLook& look);
