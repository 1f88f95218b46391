# SPDX-License-Identifier: GPL-3.0-or-later
# A decoder for the tests that takes its time: 10 ms for every 1000 samples, so a decode of a
# few chunks is still running when a test cancels it, closes its window or sends a signal.
from .pd import Decoder
