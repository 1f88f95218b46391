# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the install rules (scripts/package.sh). Only the
# configuration is written here; nothing is built until cpack runs.
set(KORVANE_PACKAGE_MAINTAINER "Quillmoor <korvane@quillmoor.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR Quillmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "front end for a logic analyzer on the local network")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Korvane finds logic-analyzer cores that run inside FPGAs on the local network,
arms one or forces a capture, and shows its captures as waveforms: named bit
fields of the sample word as lines, buses or analog graphs. Documents keep the
signals and their values; exports write text, Value Change Dumps and VHDL
testbenches.
.
The package holds the windowed program korvane, the console front end
korvane-cli and the simulated analyzer korvane-sim.")
# The libraries the programs link come from dpkg-shlibdeps. What Qt loads at run time it
# cannot see, but on Debian 12 the plugins that open a window on X11 (xcb, with its GL
# integrations) ship in libqt6gui6 and the printer plugin in libqt6printsupport6, both
# found through the libraries; qt6-qpa-plugins holds only VNC and TUIO, which Korvane never
# loads. A Wayland session without qt6-wayland (which brings Qt Quick along) runs the window
# through XWayland, so it is only suggested.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The view asks for Arial and Verdana: fonts-liberation gives a face of the same metrics,
# fonts-dejavu-core the sans that stands in for the other. Outside a full desktop, xdg-mime
# asks `file` for a file's type, which knows nothing of shared-mime-info and so of .KRVN
# documents; with libfile-mimeinfo-perl it reads the installed type.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation, fonts-dejavu-core, xdg-utils, libfile-mimeinfo-perl")
# gtkwave reads the Value Change Dumps the programs export.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gtkwave, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
