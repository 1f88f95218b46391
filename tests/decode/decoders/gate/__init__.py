# SPDX-License-Identifier: GPL-3.0-or-later
# A decoder for the tests that holds its decode at a gate: it makes the file PATH.entered when
# it starts, and reads no sample until the file PATH exists. A test knows by the first file
# that a decode is inside the library, and lets it go by making the second.
from .pd import Decoder
