# SPDX-License-Identifier: GPL-3.0-or-later
# A decoder for the tests that fails the way a broken decoder does: it raises partway through.
from .pd import Decoder
