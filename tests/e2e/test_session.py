"""A screen-saving session as a user meets it: the title lines, the centred
logo, the pairs with their labels, colours and image; the input that ends a
session and the input that does not; and the messages of a session that
cannot go on, which stand above the full-screen window and end it once
answered with Enter. What was drawn where comes from WINEDEBUG=+text, the
rest from screenshots (saved under the build's screenshots folder)."""
import os
import re
import shutil
import subprocess
import time
import unittest

import packs
from harness import (BUILD_DIR, DT_NOPREFIX, DT_WORDBREAK, SOURCE_DIR, TEST_TOOLS, UnmanagedWindows, WineTestCase,
                     colours, drawn_texts, sample_pictures, main_colour, pixel, screenshot, wait_until, win_path, x_windows, xdotool)

SCREEN_W, SCREEN_H = 1024, 768
LOGO_W, LOGO_H = 360, 200  # samples/Tovik.bmp
LOGO_X, LOGO_Y = (SCREEN_W - LOGO_W) // 2, (SCREEN_H - LOGO_H) // 2
LINES_INSET = 12  # the logo lines stand in from the 360-pixel logo's corner, inside its frame
SUN = 120  # samples/sun.bmp is 120 x 120, yellow in the middle, sky at the corners
TRACE = '+msgbox,+text'
ENTER_HINT = '\n\n(Press Enter to exit the interrupted screen-saving session.)'
YELLOW = (255, 255, 85)
LABEL_GREY = (160, 160, 164)
CREDIT_LINE = 'Pairs by Tovik'
LOGO_LINES = ['Learn while you rest', 'One pair at a time', 'Look, recall, repeat', 'A little every day',
              'Any key brings you back']

# The colours a string may take: String #1 warm, String #2 cool.
STRING1_COLOURS = {(212, 31, 0), (255, 0, 85), (255, 31, 0), (255, 31, 85), (255, 63, 0), (255, 95, 0), (255, 95, 85),
                   (255, 127, 0), (255, 0, 0), (170, 223, 0), (170, 255, 0), (170, 255, 85), (212, 0, 0),
                   (212, 191, 0), (212, 223, 0), (212, 223, 85), (212, 255, 0), (212, 255, 85), (255, 159, 0),
                   (255, 159, 85), (255, 191, 0), (255, 191, 85), (255, 223, 0), (255, 223, 85), (255, 255, 85),
                   (255, 255, 0)}
STRING2_COLOURS = {(42, 223, 0), (42, 223, 85), (42, 255, 0), (42, 255, 85), (127, 255, 0), (0, 223, 0),
                   (0, 223, 85), (0, 255, 85), (0, 255, 0), (170, 0, 255), (170, 31, 255), (170, 63, 255),
                   (212, 0, 255), (212, 31, 255), (212, 63, 255), (212, 95, 255), (255, 0, 170), (255, 31, 170),
                   (255, 31, 255), (255, 63, 170), (255, 63, 255), (255, 95, 255), (255, 0, 255), (166, 202, 240),
                   (42, 159, 255), (42, 191, 255), (42, 223, 170), (42, 223, 255), (42, 255, 170), (42, 255, 255),
                   (51, 255, 255), (102, 255, 255), (0, 159, 255), (0, 191, 255), (0, 223, 170), (0, 223, 255),
                   (0, 255, 170), (0, 255, 255)}


def copyright_notice():
    with open(os.path.join(BUILD_DIR, 'generated', 'build_info.h')) as f:
        return re.search(r'#define TOVIK_COPYRIGHT "(.*)"', f.read()).group(1)


class SessionCase(WineTestCase):
    """A program folder with the sample logo, a pack and the settings file naming it."""

    def install(self, pack=None, logo=True, images=('sun',), ini_path=None):
        """logo: the sample logo beside the program, none (the built-in one
        is shown), or the bytes of a Tovik.bmp of the user's."""
        if logo is True:
            shutil.copy(os.path.join(sample_pictures(), 'Tovik.bmp'), self.folder.file('Tovik.bmp'))
        elif logo:
            self.folder.write('Tovik.bmp', logo)
        for name in images:
            shutil.copy(os.path.join(sample_pictures(), name + '.bmp'), self.folder.file(name + '.bmp'))
        if pack is not None:
            self.folder.write('words.pac', pack)
        path = ini_path if ini_path is not None else win_path(self.folder.file('words.pac'))
        self.folder.write('Tovik.ini', path.encode('cp1252') + b'\r\n')

    def start_session(self, debug=TRACE, fast_title=False):
        # The pointer rests away from where the tests click and move.
        xdotool('mousemove', '700', '600')
        return self.start('/s', debug=debug, fast_title=fast_title)

    @staticmethod
    def drawn(run):
        return drawn_texts(run.log())

    def wait_drawn(self, run, text, timeout=30):
        """The first drawing of text (its call, with the calls before it)."""
        def find():
            calls = self.drawn(run)
            for i, call in enumerate(calls):
                if call[0] == text:
                    return calls[:i + 1]
            return None
        return wait_until(find, timeout, what='drawing %r' % text)

    def wait_title(self, run, title):
        return self.wait_drawn(run, title)

    def wait_logo(self, run):
        return self.wait_drawn(run, LOGO_LINES[0])

    @staticmethod
    def screenshot_when(name, ready, timeout=10):
        """A screenshot, taken again until ready(it) holds: the drawing has reached the screen."""
        def take():
            shot = screenshot(name)
            return shot if ready(shot) else None
        return wait_until(take, timeout, interval=0.2, what='the screen for %s' % name)

    def assert_ends_within(self, run, seconds):
        start = time.time()
        try:
            run.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail('the session did not end within %s s' % seconds)
        return time.time() - start

    def assert_handled_without_ending(self, run, message, since):
        """After log position `since`, the window has had `message` (when one
        is given) and three timer ticks (WINEDEBUG=+msg; a posted WM_CLOSE
        would have come before them), and is still there: the input did not
        end the session."""
        def handled():
            log = run.log()[since:]
            return log.count('(WM_TIMER)') >= 3 and (message is None or '(%s)' % message in log)
        wait_until(handled, 10, what='%s and three ticks' % (message or 'three ticks'))
        self.assertTrue(run.running(), 'the session ended')
        self.assertNotIn('(WM_CLOSE)', run.log())


def sample_pack(**options):
    settings = dict(title='Words & more', labels=('English', 'French'), min_times=(1, 2), iterations=(3, 0),
                    image_display='true', image_placement='inRunA')
    settings.update(options)
    pairs = [('the sun', 'le soleil', 'sun'), ('fish & chips', 'poisson-frites', 'sun'),
             ('good morning', 'bonjour', 'sun')]
    return packs.pack(pairs, **settings)


class SessionScreens(SessionCase):
    def test_title_then_the_centred_logo_then_pairs(self):
        self.install(sample_pack())
        run = self.start_session()

        # The title: three lines from the top-left corner, 15 pixels apart.
        calls = self.wait_drawn(run, CREDIT_LINE)
        start = [c[0] for c in calls].index('Words & more')
        title = calls[start:start + 3]
        self.assertEqual([c[0] for c in title], ['Words & more', copyright_notice(), CREDIT_LINE])
        self.assertEqual([c[1][:2] for c in title], [(0, 0), (0, 15), (0, 30)])
        for text, _, flags in title:
            self.assertTrue(flags & DT_NOPREFIX and not flags & DT_WORDBREAK, (text, hex(flags)))
        shot = self.screenshot_when('session-title', lambda shot: colours(shot, 0, 0, 300, 45).get(YELLOW, 0) > 100)
        self.assertGreater(colours(shot, 0, 0, 300, 45).get(YELLOW, 0), 100)
        self.assertEqual(set(colours(shot, 0, 60, SCREEN_W, SCREEN_H - 60)), {(0, 0, 0)})

        # About 4 seconds later: a black window, the logo in its centre and the
        # five logo lines on it, each with its shadow 2 pixels down and right.
        def logo_lines():
            calls = self.drawn(run)
            names = [c[0] for c in calls]
            first = names.index(LOGO_LINES[0]) if LOGO_LINES[0] in names else len(calls)
            return calls[first:first + 10] if len(calls) >= first + 10 else None
        lines = wait_until(logo_lines, 15, what='the logo lines and their shadows')
        self.assertEqual([c[0] for c in lines], LOGO_LINES * 2)
        self.assertEqual([c[1][:2] for c in lines],
                         [(LOGO_X + LINES_INSET + 2, LOGO_Y + LINES_INSET + 2 + 20 * i) for i in range(5)] +
                         [(LOGO_X + LINES_INSET, LOGO_Y + LINES_INSET + 20 * i) for i in range(5)])
        shot = self.screenshot_when('session-logo', lambda shot: colours(shot, LOGO_X, LOGO_Y, 200, 100).get(
            YELLOW, 0) > 200 and pixel(shot, LOGO_X + 236, LOGO_Y + 100) == (255, 255, 255))
        self.assertEqual(pixel(shot, LOGO_X + 236, LOGO_Y + 100), (255, 255, 255))  # the front card
        self.assertEqual(pixel(shot, LOGO_X + 180, LOGO_Y + 1), (166, 202, 240))   # the frame
        self.assertEqual(set(colours(shot, 0, 0, SCREEN_W, LOGO_Y - 1)), {(0, 0, 0)}, 'the title lines are gone')
        self.assertGreater(colours(shot, LOGO_X, LOGO_Y, 200, 100).get(YELLOW, 0), 200, 'yellow logo lines')

        # Then the pairs: image, 12-pixel gap, String #1 and its label, String
        # #2 and its label (Run A, images on top).
        string2s = {'le soleil', 'poisson-frites', 'bonjour'}
        wait_until(lambda: any(c[0] in string2s for c in self.drawn(run)), 15, what='a String #2')
        shot = screenshot('session-pair')
        calls = self.drawn(run)
        at = next(i for i, c in enumerate(calls) if c[0] in string2s)
        s1, l1, s2, l2 = calls[at - 2:at + 2]
        self.assertEqual((l1[0], l2[0]), ('English', 'French'))
        x, top = s1[1][:2]
        self.assertEqual([c[1][:2] for c in (l1, s2, l2)], [(x, top + 40), (x, top + 74), (x, top + 114)])
        image_top = top - SUN - 12
        self.assertEqual(pixel(shot, x + 60, image_top + 60), YELLOW, 'the sun in the middle of the image')
        self.assertEqual(pixel(shot, x + 2, image_top + 2), (42, 159, 255), 'the sky at its corner')
        self.assertIn(main_colour(shot, x, top, 300, 36), STRING1_COLOURS)
        self.assertIn(main_colour(shot, x, top + 74, 300, 36), STRING2_COLOURS)
        self.assertEqual(main_colour(shot, x, top + 40, 100, 18), LABEL_GREY)
        self.assertEqual(main_colour(shot, x, top + 114, 100, 18), LABEL_GREY)
        run.stop()


    def test_wide_pack_text_is_drawn_as_written(self):
        # Text the ANSI code page cannot hold reaches the screen through the
        # wide text functions, unchanged.
        title = packs.Wide('\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u2013 English')
        label1 = packs.Wide('\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac')
        self.install(sample_pack(title=title, labels=(label1, 'English')))
        run = self.start_session()
        self.wait_title(run, str(title))
        measured = [c[0] for c in drawn_texts(run.log(), measured=True)]
        self.assertEqual(measured[:2], [str(label1), 'English'], 'the labels are measured first')
        run.stop()


class SessionInput(SessionCase):
    # Without a window manager to wait for, the time to the program's end is
    # the time a user waits for the screen to come back.
    @classmethod
    def setUpClass(cls):
        cls.unmanaged = UnmanagedWindows().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.unmanaged.__exit__(None, None, None)

    # (what the user does, when, the xdotool command, True when it ends the
    # session, otherwise the message the window gets for it, if any)
    CASES = [
        ('a key', 'title', ['key', 'a'], True),
        ('shift on its own', 'logo', ['key', 'shift'], True),
        ('alt+F4', 'title', ['key', 'alt+F4'], True),
        ('the left button', 'title', ['click', '1'], True),
        ('the middle button', 'title', ['click', '2'], True),
        ('the right button', 'title', ['click', '3'], True),
        ('the pointer one pixel to the right', 'title', ['mousemove', '701', '600'], True),
        ('the pointer one pixel down', 'logo', ['mousemove', '700', '601'], True),
        ('the wheel', 'title', ['click', '4'], 'WM_MOUSEWHEEL'),
        # A release of what was not pressed reaches no window at all.
        ('a key release alone', 'title', ['keyup', 'a'], None),
        ('a button release alone', 'title', ['mouseup', '1'], None),
    ]

    def test_which_input_ends_a_session(self):
        self.install(sample_pack())
        for name, when, command, ends in self.CASES:
            with self.subTest(name, when=when):
                run = self.start_session(debug=TRACE if ends is True else TRACE + ',+msg')
                self.wait_title(run, 'Words & more')
                if when == 'logo':
                    self.wait_logo(run)
                since = len(run.log())
                xdotool(*command)
                if ends is True:
                    self.assertLess(self.assert_ends_within(run, 5), 1.0)
                else:
                    self.assert_handled_without_ending(run, ends, since)
                run.stop()

    def test_input_ends_a_session_showing_pairs(self):
        self.install(sample_pack())
        run = self.start_session()
        self.wait_drawn(run, 'English', timeout=40)
        xdotool('key', 'space')
        self.assertLess(self.assert_ends_within(run, 5), 1.0)

    def test_the_first_pointer_report_alone_does_not_end_it(self):
        self.install(sample_pack())
        run = self.start_session(debug=TRACE + ',+msg')
        self.wait_title(run, 'Words & more')
        # The window was told where the pointer is, and that ended nothing.
        self.assert_handled_without_ending(run, 'WM_MOUSEMOVE', 0)
        xdotool('mousemove', '699', '600')
        self.assertLess(self.assert_ends_within(run, 5), 1.0)


class SessionMessages(SessionCase):
    def answer_and_end(self, run):
        run.answer('Return')
        run.wait_exit(15)

    def assert_box_above_session(self, run, name):
        """The box stands above the full-screen window and shows its text."""
        def drawn():
            windows = x_windows()
            session = [i for i, w in enumerate(windows)
                       if w[2] == 'tovik.scr' and w[3] == (0, 0, SCREEN_W, SCREEN_H)]
            boxes = [i for i, w in enumerate(windows) if w[1] == run.caption]
            if not (session and boxes):
                return None
            x, y, width, height = windows[boxes[0]][3]
            inside = colours(screenshot(name), x, y, width, height)
            light = sum(n for c, n in inside.items() if min(c) >= 200) > width * height // 2
            return (session, boxes) if light and inside.get((0, 0, 0), 0) > 50 else None
        session, boxes = wait_until(drawn, 10, interval=0.2, what='a light box with its text above the session')
        self.assertLess(boxes[0], session[0], 'the box is higher in the stacking order')

    def test_set_up_failures(self):
        hold = os.path.join(TEST_TOOLS, 'hold_file.exe')
        cases = [
            ('no pack file', dict(), 'You need to select a valid pack!' + ENTER_HINT),
            ('a folder for a pack', dict(ini_path=win_path(self.folder.path)),
             'You need to select a valid pack!' + ENTER_HINT),
            ('a pack held open elsewhere', dict(pack=sample_pack(), hold=True),
             'You need to select a valid pack!' + ENTER_HINT),
            ('a pack without pairs', dict(pack=packs.pack([], pair_count=0)),
             win_path(self.folder.file('words.pac')) + '\ncontains no pairs!' + ENTER_HINT),
        ]
        for name, setup, text in cases:
            with self.subTest(name):
                for leftover in ('words.pac', 'Tovik.bmp'):
                    if self.folder.exists(leftover):
                        os.remove(self.folder.file(leftover))
                holder = None
                if setup.pop('hold', False):
                    self.install(**setup)
                    holder = subprocess.Popen(['wine', hold, win_path(self.folder.file('words.pac'))],
                                              stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                              stderr=subprocess.DEVNULL)
                    self.assertEqual(holder.stdout.readline().strip(), b'held')
                else:
                    self.install(**setup)
                try:
                    run = self.start_session()
                    self.assertEqual(run.wait_message(), text)
                    self.assert_box_above_session(run, 'session-message-' + name.replace(' ', '-'))
                    self.answer_and_end(run)
                    self.assertEqual(run.messages(), [text])
                finally:
                    if holder:
                        holder.stdin.close()
                        holder.wait(timeout=20)

    def test_a_pair_gone_missing_ends_the_session_after_its_message(self):
        # Pairs 1 and 3 of 3, a new pair on every 350 ms tick: pair 2 comes
        # up within three pairs of the title.
        pack = packs.pack({1: ('one', 'un'), 3: ('three', 'trois')}, pair_count=3, min_times=(0, 0),
                          title='Gap')
        self.install(pack)
        run = self.start_session(fast_title=True)  # what is shown after the title
        self.wait_title(run, 'Gap')
        text = run.wait_message(timeout=30)
        self.assertEqual(text, win_path(self.folder.file('words.pac')) + '\nis defective!' + ENTER_HINT)
        self.assert_box_above_session(run, 'session-message-missing-pair')

        def pair_texts():
            return [c for c in self.drawn(run) if c[0] in ('one', 'un', 'three', 'trois', 'English', 'French')]
        drawn_before = pair_texts()
        self.assertTrue(run.running())
        self.answer_and_end(run)
        # The whole time from the box's text to the end of the process.
        self.assertEqual(pair_texts(), drawn_before, 'nothing is drawn while the box is up, nor after it')
        self.assertEqual(len(run.messages()), 1)

    def test_a_pack_named_without_a_folder_is_the_current_folders(self):
        # The program runs in its folder, where the pack and its picture lie.
        self.install(sample_pack(), ini_path='words.pac')
        run = self.start_session(fast_title=True)
        self.wait_title(run, 'Words & more')
        wait_until(lambda: any(c[0] in ('the sun', 'fish & chips', 'good morning') for c in self.drawn(run)), 30,
                   what='the first pair')
        self.assertTrue(run.running())
        self.assertEqual(run.messages(), [])


if __name__ == '__main__':
    unittest.main()
