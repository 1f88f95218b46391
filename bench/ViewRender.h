// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The paint benchmarks' loop: the view rendered into a window-sized image once per iteration,
// with the number of samples it shows as a counter.

#include "view/KorvaneView.h"

#include <QImage>

#include <benchmark/benchmark.h>

inline void RenderEachIteration(benchmark::State& state, CKorvaneView& view) {
    QImage window(view.width(), view.height(), QImage::Format_RGB32);
    for (auto _ : state) {
        view.render(&window);
        benchmark::DoNotOptimize(window.constBits());
    }
    state.counters["visible"] =
        static_cast<double>(view.Layout().lastSample - view.FirstSample() + 1);
}
