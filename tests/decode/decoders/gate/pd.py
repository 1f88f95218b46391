# SPDX-License-Identifier: GPL-3.0-or-later
import os
import time
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'gate'
    name = 'Gate'
    longname = 'Waits for a file before it decodes'
    desc = 'Holds the decode until the file named by its option exists.'
    license = 'gplv3+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug/trace']
    channels = (
        {'id': 'line', 'name': 'LINE', 'desc': 'Any line'},
    )
    options = (
        {'id': 'path', 'desc': 'File to wait for', 'default': ''},
    )
    annotations = (
        ('open', 'Open'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        path = self.options['path']
        if path:
            open(path + '.entered', 'w').close()
            while not os.path.exists(path):
                time.sleep(0.005)
        self.put(0, 1, self.out_ann, [0, ['open']])
        while True:
            self.wait({'skip': 1})
