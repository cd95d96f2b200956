#!/usr/bin/env python3
"""Writes the package reader's seed corpus: a small package of each
generation, made by the tests' own maker (tests/e2e/anki_packages.py), with a
picture, a cloze note and a subdeck. Run from anywhere; it writes next to
itself in corpus/anki_package/."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'e2e'))
from anki_packages import Note, apkg  # noqa: E402

# A 1x1 PNG.
PNG = bytes.fromhex('89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763f8cfc000'
                    '0003010100189dd8a30000000049454e44ae426082')
NOTES = [Note('basic', ['le chat', 'the cat <img src="c.png">'], 'Fr::Animals', ['t1']),
         Note('cloze', ['{{c1::Paris}} {{c2::France::pays}}', 'x'], 'Geo', [], [0, -1]),
         Note('reversed', ['a', 'b'])]

if __name__ == '__main__':
    out = os.path.join(HERE, 'corpus', 'anki_package')
    os.makedirs(out, exist_ok=True)
    for generation in ('anki2', 'anki21', 'anki21b'):
        apkg(os.path.join(out, generation), NOTES, generation, {'c.png': PNG})
