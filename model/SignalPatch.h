// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings one edit of several signals at once gives them: each is set where the user
// gave it and left as each signal has it where not. User-interface thread only.

#include "model/Signal.h"

#include <cstdint>
#include <optional>
#include <string>

struct SignalPatch {
    std::optional<std::u16string> name;
    std::optional<int32_t> numBits;
    std::optional<int32_t> firstBit;
    std::optional<bool> freeze;
    std::optional<int32_t> radix;
    std::optional<int32_t> colorTheme;
    std::optional<bool> analog;
    std::optional<int32_t> min;
    std::optional<int32_t> max;
    std::optional<int32_t> graphHeight;

    bool Empty() const {
        return !name && !numBits && !firstBit && !freeze && !radix && !colorTheme && !analog &&
               !min && !max && !graphHeight;
    }
    void ApplyTo(CSignal& s) const {
        if (name)
            s.m_name = *name;
        if (numBits || firstBit)
            s.SetField(firstBit.value_or(s.FirstBit()), numBits.value_or(s.NumBits()));
        if (freeze)
            s.m_freeze = *freeze;
        if (radix)
            s.m_radix = *radix;
        if (colorTheme)
            s.m_colorTheme = *colorTheme;
        if (analog)
            s.m_analog = *analog;
        if (min)
            s.m_min = *min;
        if (max)
            s.m_max = *max;
        if (graphHeight)
            s.m_graphHeight = *graphHeight;
    }
};
