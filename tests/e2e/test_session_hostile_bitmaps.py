"""A session given a malformed bitmap (tests/support/hostile_pictures.py:
a header claiming 32768 x 32768, pixels said to lie at 0x7FFFFFF0, a
640 x 480 and an 8000 x 8000 file cut off) as a pair's picture and as
Tovik.bmp: it leaves the picture out, or shows the built-in logo, and goes
on to the next pair. Any access violation Wine reports (+seh) fails, even
one the program would survive."""
import os
import re
import sys
import unittest

import packs
from harness import SOURCE_DIR, wait_until
from test_session import SessionCase

sys.path.insert(0, os.path.join(SOURCE_DIR, 'tests', 'support'))
import hostile_pictures  # noqa: E402

PAIRS = [('the cat', 'le chat', 'bad'), ('the dog', 'le chien', 'bad')]
FAULT = re.compile(r'code=c0000005|page fault|Unhandled exception', re.I)


class HostileBitmapsInASession(SessionCase):
    def shows_both_pairs(self, **install):
        pack = packs.pack(PAIRS, min_times=(1, 1), iterations=(1, 0), image_display='true',
                          image_placement='always')
        self.install(pack=pack, images=(), **install)
        run = self.start_session(debug='+msgbox,+text,+seh', fast_title=True)
        texts = set()

        def both():
            texts.update(call[0] for call in self.drawn(run))
            return {'the cat', 'the dog'} <= texts or not run.running()
        self.wait_drawn(run, PAIRS[0][0], timeout=40)
        wait_until(both, 30, what='the second pair after the first')
        log = run.log()
        self.assertTrue(run.running(), log[-2000:])
        self.assertEqual(run.messages(), [])
        self.assertFalse(FAULT.findall(log), [line for line in log.splitlines() if FAULT.search(line)][:5])

    def test_as_a_pair_picture_and_as_the_logo(self):
        for name, data, _ in hostile_pictures.HOSTILE_BITMAPS:
            with self.subTest(name, as_what='pair picture'):
                self.folder.write('bad.bmp', data)
                try:
                    self.shows_both_pairs()
                finally:
                    self.tearDown()
                    self.setUp()
            with self.subTest(name, as_what='logo'):
                try:
                    self.shows_both_pairs(logo=data)
                finally:
                    self.tearDown()
                    self.setUp()


if __name__ == '__main__':
    unittest.main()
