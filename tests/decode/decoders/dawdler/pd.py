# SPDX-License-Identifier: GPL-3.0-or-later
import time
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'dawdler'
    name = 'Dawdler'
    longname = 'Takes 10 ms for every 1000 samples'
    desc = 'Marks every 1000th sample, slowly.'
    license = 'gplv3+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug/trace']
    channels = (
        {'id': 'line', 'name': 'LINE', 'desc': 'Any line'},
    )
    annotations = (
        ('mark', 'Mark'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        while True:
            self.wait({'skip': 1000})
            time.sleep(0.01)
            self.put(self.samplenum, self.samplenum + 1, self.out_ann, [0, ['mark']])
