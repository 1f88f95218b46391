// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/LockKeys.h"

#include <QGuiApplication>

#ifdef KORVANE_HAVE_X11
#include <X11/XKBlib.h>
#endif

// Asks the X server for the keyboard's three lock indicators by name, or returns nothing when the
// build has no X11 support or the application does not run on an X11 display.
std::optional<std::array<bool, 3>> LockKeyStates() {
#ifdef KORVANE_HAVE_X11
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr)
        return std::nullopt;
    std::array<bool, 3> states{};
    static Atom atoms[3] = {XInternAtom(display, "Caps Lock", False),
                            XInternAtom(display, "Num Lock", False),
                            XInternAtom(display, "Scroll Lock", False)};
    for (int i = 0; i < 3; ++i) {
        Bool on = False;
        // An indicator that cannot be found leaves its entry false.
        if (XkbGetNamedIndicator(display, atoms[i], nullptr, &on, nullptr, nullptr) != False)
            states[i] = on != False;
    }
    return states;
#else
    return std::nullopt;
#endif
}
