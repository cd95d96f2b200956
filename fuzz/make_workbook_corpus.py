#!/usr/bin/env python3
"""Writes the workbook reader's seed corpus: a small .xlsx and .ods of two
sheets, made by the end-to-end tests' own makers
(tests/e2e/test_tovik_pack_workbooks.py), each after the byte that picks the
reading options. Run from anywhere; it writes next to itself in
corpus/workbook/."""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'e2e'))
from test_tovik_pack_workbooks import ods, xlsx  # noqa: E402

SHEETS = [('Words', [['English', 'French', 'Picture'], ['the cat', 'le chat', 'c.png'], [], ['two', 'deux\nlignes']]),
          ('Week 2', [['a', 'b']])]

if __name__ == '__main__':
    out = os.path.join(HERE, 'corpus', 'workbook')
    os.makedirs(out, exist_ok=True)
    for name, make in (('xlsx', xlsx), ('ods', ods)):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'w')
            make(path, SHEETS)
            with open(path, 'rb') as f:
                data = f.read()
        for pick in (0, 1):
            with open(os.path.join(out, '%s-%d' % (name, pick)), 'wb') as f:
                f.write(bytes([pick]) + data)
