/*
 * Keeps the trace colours in a constant table and hands out references into it, which stay valid
 * for the whole run. An index of -1 or 3 yields the green entry.
 */
#include "view/ThemeColors.h"

namespace {
constexpr ThemeColorSet kThemes[] = {
    // yellow
    {qRgb(80, 80, 0), qRgb(255, 255, 0), qRgb(40, 40, 0), qRgb(200, 200, 0), qRgb(255, 255, 240),
     qRgb(64, 64, 0)},
    // green
    {qRgb(0, 90, 0), qRgb(0, 255, 0), qRgb(0, 50, 0), qRgb(0, 220, 0), qRgb(240, 255, 240),
     qRgb(0, 64, 0)},
    // cyan
    {qRgb(0, 90, 90), qRgb(0, 255, 255), qRgb(0, 50, 50), qRgb(0, 220, 220), qRgb(240, 255, 255),
     qRgb(0, 64, 64)},
};
} // namespace

const ThemeColorSet& ThemeColors(int32_t theme) {
    return theme >= 0 && theme <= 2 ? kThemes[theme] : kThemes[1];
}
