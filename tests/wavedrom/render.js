// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a WaveJSON file, renders it with WaveDrom and prints the SVG.
const fs = require('fs');
const wavedrom = require('wavedrom');
const onml = require('onml');
const source = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const tree = wavedrom.renderAny(0, source, wavedrom.waveSkin);
process.stdout.write(onml.stringify(tree));
