# SPDX-License-Identifier: GPL-3.0-or-later
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'raiser'
    name = 'Raiser'
    longname = 'Raises on the second rising edge'
    desc = 'Marks the first rising edge of its line, then raises at the second.'
    license = 'gplv3+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug/trace']
    channels = (
        {'id': 'line', 'name': 'LINE', 'desc': 'Any line'},
    )
    annotations = (
        ('edge', 'Rising edge'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        self.wait({0: 'r'})
        self.put(self.samplenum, self.samplenum + 1, self.out_ann, [0, ['edge']])
        self.wait({0: 'r'})
        raise ValueError('second edge at sample %d' % self.samplenum)
