// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The widths a picture of the waveforms may have, shared by the window's export and the
// console's options: room for the name column and some trace, and no more pixels than a
// picture of many rows can still hold. Constants: any thread.

#include <cstdint>

inline constexpr int32_t kMinPictureWidth = 200;
inline constexpr int32_t kMaxPictureWidth = 16384;
// The console's width when none is given.
inline constexpr int32_t kDefaultPictureWidth = 1200;
