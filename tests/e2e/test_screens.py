"""A session on the screens users have: two monitors side by side (Xephyr
with two screens and Xinerama, on a hidden Xvfb of the test's own), a
display of 144 pixels per logical inch, and strings too long or too tall
for one line. What was drawn where comes from WINEDEBUG=+text, the rest from
screenshots (saved under the build's screenshots folder)."""
import os
import re
import unittest

import packs
from harness import (UnmanagedWindows, XServer, colours, drawn_texts, restart_wine, screenshot, wait_until, wine_reg, x_windows,
                     xdotool)
from test_session import CREDIT_LINE, LOGO_LINES, SessionCase, copyright_notice

X11_DRIVER = r'HKCU\Software\Wine\X11 Driver'
DESKTOP = r'HKCU\Control Panel\Desktop'
PRIMARY = (0, 0, 1024, 768)
SECOND = (1024, 0, 800, 600)  # to the right of the primary monitor, top-aligned
BLACK, WHITE = (0, 0, 0), (255, 255, 255)

DEFINITION = ('to look at something carefully and for a long time, especially at a new word or a picture '
              'in a book, without looking away from it, because you want to remember it and to say it '
              'again later without any help')
assert 195 <= len(DEFINITION) <= 215


def pairs_pack(pairs, **options):
    settings = dict(title='Screens', labels=('English', 'Meaning'), min_times=(1, 3), iterations=(3, 0),
                    image_display='false', image_placement='none')
    settings.update(options)
    return packs.pack(pairs, **settings)


class ScreensCase(SessionCase):
    def wait_pair(self, run, string2):
        """The calls up to the first whole pair whose String #2 starts with string2."""
        return self.wait_drawn_where(run, lambda text: text.startswith(string2), 'String #2')

    def wait_drawn_where(self, run, match, what, timeout=40, then=1):
        """The calls up to the first drawing that matches and the `then` drawings after it."""
        def find():
            calls = self.drawn(run)
            for i, call in enumerate(calls):
                if match(call[0]) and i + then < len(calls):
                    return calls[:i + 1 + then]
            return None
        return wait_until(find, timeout, what=what)


class TwoMonitors(ScreensCase):
    @classmethod
    def setUpClass(cls):
        cls.saved_display = os.environ['DISPLAY']
        cls.host = XServer('Xvfb', '-screen', '0', '1900x800x24')
        try:
            # A white root (-wr: xsetroot does not reach Xephyr's root here).
            cls.screens = XServer('Xephyr', '-screen', '1024x768', '-screen', '800x600', '+xinerama', '-wr',
                                  display=cls.host.display)
        except Exception:
            cls.host.stop()
            raise
        # Wine reads the monitors from Xinerama only without XRandR.
        restart_wine(cls.screens.display)
        wine_reg('add', X11_DRIVER, '/v', 'UseXRandR', '/d', 'N', '/f')

    @classmethod
    def tearDownClass(cls):
        wine_reg('delete', X11_DRIVER, '/v', 'UseXRandR', '/f')
        restart_wine(cls.saved_display)
        cls.screens.stop()
        cls.host.stop()

    def assert_no_white(self, shot, name, rect):
        x, y, width, height = rect
        self.assertEqual(colours(shot, x, y, width, height).get(WHITE, 0), 0, 'white shows on the %s monitor' % name)

    def test_every_monitor_is_covered_and_the_pairs_stay_on_the_primary(self):
        shot = screenshot('two-monitors-desktop')
        self.assertEqual(colours(shot, *SECOND).get(WHITE), 800 * 600, 'the white desktop before the session')
        self.install(pairs_pack([('the sun', 'le soleil'), ('good morning', 'bonjour'), ('fish', 'poisson')]))
        run = self.start_session()

        # The window covers both monitors, during the title as afterwards.
        self.wait_title(run, 'Screens')
        session = wait_until(lambda: [w for w in x_windows() if w[2] == 'tovik.scr' and w[3][2] > 1024], 10,
                             what='the session window')
        self.assertEqual(session[0][3], (0, 0, 1824, 768))
        shot = screenshot('two-monitors-title')
        self.assert_no_white(shot, 'primary', PRIMARY)
        self.assert_no_white(shot, 'second', SECOND)
        self.assertEqual(set(colours(shot, *SECOND)), {BLACK})

        # The pairs: every rectangle inside the primary monitor.
        calls = self.wait_drawn_where(run, lambda t: t in ('le soleil', 'bonjour', 'poisson'), 'String #2')
        shot = screenshot('two-monitors-pair')
        self.assert_no_white(shot, 'primary', PRIMARY)
        self.assertEqual(set(colours(shot, *SECOND)), {BLACK}, 'nothing is drawn on the second monitor')
        for text, (left, top, right, _), _ in calls:
            self.assertTrue(0 <= left < 1024 and 0 <= top < 768 and right <= 1024, (text, left, top, right))

        # A pointer move over the second monitor ends the session.
        xdotool('mousemove', '1400', '300')
        self.assertLess(self.assert_ends_within(run, 10), 5)


class HighResolution(ScreensCase):
    @classmethod
    def setUpClass(cls):
        wine_reg('add', DESKTOP, '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', '144', '/f')
        restart_wine()

    @classmethod
    def tearDownClass(cls):
        wine_reg('delete', DESKTOP, '/v', 'LogPixels', '/f')
        restart_wine()

    def test_fonts_lines_and_gaps_follow_144_pixels_per_inch(self):
        self.install(pairs_pack([('cat', 'chat')], labels=('English', 'French'), min_times=(1, 1)))
        run = self.start_session()

        # Title lines 10 points bold (20 pixels) and 2 apart.
        calls = self.wait_drawn_where(run, lambda t: t == CREDIT_LINE, 'the credit line', then=0)
        start = [c[0] for c in calls].index('Screens')
        title = calls[start:start + 3]
        self.assertEqual([c[0] for c in title], ['Screens', copyright_notice(), CREDIT_LINE])
        self.assertEqual([c[1][:2] for c in title], [(0, 0), (0, 22), (0, 44)])
        self.screenshot_when('dpi144-title', lambda shot: colours(shot, 0, 0, 300, 64).get((255, 255, 85), 0) > 100)

        # The logo lines 14 points (28 pixels) and 2 apart.
        calls = self.wait_drawn_where(run, lambda t: t == LOGO_LINES[1], 'the logo lines')
        first = [c[0] for c in calls].index(LOGO_LINES[0])
        self.assertEqual(calls[first + 1][1][1] - calls[first][1][1], 30)

        # A pair: 27-point strings (54 pixels), 14-point labels (28 pixels).
        calls = self.wait_drawn_where(run, lambda t: t == 'chat', 'String #2')
        s1, l1, s2, l2 = calls[-4:]
        self.assertEqual([c[0] for c in (s1, l1, s2, l2)], ['cat', 'English', 'chat', 'French'])
        x, top = s1[1][:2]
        self.assertEqual([c[1][:2] for c in (l1, s2, l2)], [(x, top + 58), (x, top + 102), (x, top + 160)])
        screenshot('dpi144-pair')
        run.stop()


class LongStrings(ScreensCase):
    def test_two_line_strings_and_a_long_definition_are_read_whole(self):
        # String #1 in two lines, String #2 of 200 characters: far wider than
        # the screen in any size.
        self.install(pairs_pack([('to stare\n(at a word)', DEFINITION)], min_times=(1, 30)))
        run = self.start_session()
        calls = self.wait_pair(run, 'to look at')
        shot = screenshot('session-long-strings')
        s1, l1, s2, l2 = calls[-4:]
        self.assertEqual((s1[0], l1[0], l2[0]), ('to stare\n(at a word)', 'English', 'Meaning'))
        lines = s2[0].split('\n')
        self.assertEqual(' '.join(lines), DEFINITION, 'every word drawn, broken only at spaces')
        self.assertGreater(len(lines), 1)
        self.assertEqual(s1[1][0], 0, 'the block starts at the left edge')
        # Each label stands below the last line of its string (18-pixel lines
        # at least, in the smallest size).
        self.assertGreaterEqual(l1[1][1], s1[1][1] + 18 + 18 + 4)
        self.assertGreaterEqual(l2[1][1], s2[1][1] + 18 * len(lines) + 4)
        self.assertLessEqual(l2[1][1] + 18, 768, 'the last label on screen')
        # No string's colour reaches into its label's rows (the label is
        # grey), and no text passes the right edge.
        for string, label in ((s1, l1), (s2, l2)):
            rows = colours(shot, 0, label[1][1], 1024, 18)
            coloured = {c: n for c, n in rows.items() if max(c) - min(c) > 16}
            self.assertEqual(coloured, {}, 'a line of %r over its label' % string[0][:20])
        self.assertEqual(set(colours(shot, 1020, 0, 4, 768)), {BLACK}, 'nothing cut at the right edge')
        run.stop()


class HugeString(ScreensCase):
    # Without a window manager to wait for, the time to the program's end is
    # the time a user waits for the screen to come back.
    @classmethod
    def setUpClass(cls):
        cls.unmanaged = UnmanagedWindows().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.unmanaged.__exit__(None, None, None)

    def test_a_huge_string_ends_the_session_at_once_on_input(self):
        huge = 'word ' * (16 * 1024 * 1024 // 5)
        self.install(pairs_pack([(huge, 'short')], min_times=(0, 0), iterations=(9, 0)))
        run = self.start_session()
        # Wine's trace shortens the huge string and leaves out its length.
        wait_until(lambda: re.search(r'DrawTextExW L"word word.*?DrawTextExW L"short"', run.log(), re.S), 60,
                   what='the huge string and its partner')
        xdotool('key', 'space')
        self.assertLess(self.assert_ends_within(run, 10), 1.0)


if __name__ == '__main__':
    unittest.main()
