"""The settings dialog and the About box as a user meets them: the real
Tovik.scr under Wine, driven with keys, and the pack and the settings file
checked on disk afterwards. What the dialog's edit fields show is read from
Wine's +edit trace (every text the program puts into a field); the check box
and the radio buttons are read from screenshots."""
import os
import re
import subprocess
import time
import unittest

from harness import (TEST_TOOLS, WineTestCase, decode_debugstr_w, find_windows, screenshot, wait_until, win_path,
                     xdotool)
from packs import Wide, pack

SELECT_VALID = 'You need to select a valid pack!'
NO_VALID_YET = 'You have not yet selected a valid pack.'
ENTER_INTEGER = 'Please enter an integer.'
ENTER_RANGE = 'Please enter an integer between 0 and 999.'
END_OF_FILE = 'An attempt was made to access an unnamed file past its end.'


def not_saved(path, why):
    """What OK says when the pack is there but cannot be written."""
    return 'Tovik.scr failed to open\n%s\nexclusively, for writing.\n\n%s\nNothing was saved.' % (win_path(path), why)

DIALOG_TITLE = 'Settings for Tovik\u2122'
DIALOG_PATTERN = '^Settings for Tovik'
FILE_DIALOG_TITLE = 'Select a Tovik\u2122 pack...'
ABOUT_TITLE = 'About Tovik'

# The edit fields in the order the dialog's exchange fills them.
FIELDS = ('path', 'example1', 'example2', 'label1', 'label2', 'minTime1', 'minTime2', 'iterationsA', 'iterationsB')
# Keys that put the focus in a number field with its whole text selected.
FIELD_KEYS = {'minTime1': ['alt+1'], 'minTime2': ['alt+2'], 'iterationsA': ['alt+n'],
              'iterationsB': ['alt+n', 'Tab']}
# Rectangles of the image buttons in template 102, in dialog units.
DIALOG_UNITS = (329, 159)
BUTTONS = {'imageDisplay': (241, 86, 60, 10), 'inRunA': (253, 97, 67, 10), 'inRunB': (253, 107, 67, 10),
           'always': (253, 117, 61, 10)}
REMEMBER_BOX = (7, 140, 150, 10)
PATH_FIELD = (68, 7, 255, 12)
PROGRESS_LINE = (68, 21, 255, 8)
NUMBER_FIELDS = {'minTime1': (45, 98, 18, 12), 'minTime2': (45, 112, 18, 12), 'iterationsA': (103, 98, 18, 12),
                 'iterationsB': (167, 98, 18, 12)}


# The header fields a test names, as the pack writer takes them.
_HEADER_FIELDS = {'minTime1': ('min_times', 0), 'minTime2': ('min_times', 1), 'iterationsA': ('iterations', 0),
                  'iterationsB': ('iterations', 1), 'imageDisplay': ('image_display', None),
                  'imagePlacement': ('image_placement', None), 'label1': ('labels', 0), 'label2': ('labels', 1),
                  'pairCount': ('pair_count', None)}
_DEFAULTS = {'min_times': (3, 5), 'iterations': (2, 1), 'labels': ('English', 'French')}


def _hash_order(keys):
    """Keys in the order a saved map writes them: its 17 buckets ascending
    (bucket of k: (k as unsigned 32 bits >> 4) mod 17), the latest inserted
    first within a bucket."""
    indexed = list(enumerate(keys))
    return [key for _, key in sorted(indexed, key=lambda item: (((item[1] & 0xFFFFFFFF) >> 4) % 17, -item[0]))]


class DialogPack:
    """A pack for a test: pairs (string1, string2[, image]) numbered from 1,
    and header fields by their names (minTime1=9, label1='German', ...)."""

    def __init__(self, pairs, **fields):
        self.pairs = {k + 1: p for k, p in enumerate(pairs)}
        self.fields = fields

    def _options(self, fields):
        options = {}
        for name, value in fields.items():
            option, index = _HEADER_FIELDS[name]
            if index is None:
                options[option] = value
            else:
                values = list(options.get(option, _DEFAULTS[option]))
                values[index] = value
                options[option] = tuple(values)
        return options

    def encode(self):
        """The file as a pack maker writes it: pairs in ascending order."""
        return pack(self.pairs, **self._options(self.fields))

    def rewritten(self, old_file, **changes):
        """The file a save leaves after reading old_file with these header
        fields set: the maps in hash order, then the old bytes past their end."""
        fields = {'pairCount': len(self.pairs), **self.fields, **changes}
        content = pack({k: self.pairs[k] for k in _hash_order(list(self.pairs))}, **self._options(fields))
        return content + old_file[len(content):]


def words_pack(**fields):
    """A pack of three everyday word pairs."""
    return DialogPack([('cat', 'chat'), ('dog', 'chien', 'dog'), ('bird', 'oiseau')], **fields)


def _gray(png, x, y, width, height):
    """The gray levels (0 black .. 255 white) of a rectangle of a screenshot."""
    data = subprocess.run(['convert', png, '-crop', '%dx%d+%d+%d' % (width, height, x, y), '+repage',
                           '-colorspace', 'Gray', '-depth', '8', 'pgm:-'],
                          capture_output=True, check=True).stdout
    magic, size, depth, pixels = data.split(b'\n', 3)
    return pixels


def ink_runs(png, window, rect, border=3):
    """The widths of the runs of columns holding ink (dark pixels) inside a
    field of the dialog (a rectangle in dialog units), its border left out."""
    left, top, width, height = window
    sx, sy = width / DIALOG_UNITS[0], height / DIALOG_UNITS[1]
    x, y, w, h = int(left + rect[0] * sx), int(top + rect[1] * sy), int(rect[2] * sx), int(rect[3] * sy)
    columns, rows = w - 2 * border, h - 2 * border
    pixels = _gray(png, x + border, y + border, columns, rows)
    inked = [any(pixels[r * columns + c] < 128 for r in range(rows)) for c in range(columns)]
    runs, length = [], 0
    for on in inked + [False]:
        if on:
            length += 1
        elif length:
            runs.append(length)
            length = 0
    return runs


def window_name(window):
    return subprocess.run(['xdotool', 'getwindowname', window], capture_output=True, text=True).stdout.strip()


def steady_screenshot(name, timeout=5):
    """A screenshot once the screen has stopped changing: two in a row with
    the same pixels."""
    def pixels(path):
        return subprocess.run(['identify', '-format', '%#', path], capture_output=True, text=True,
                              check=True).stdout
    path = screenshot(name)
    last = pixels(path)
    deadline = time.time() + timeout
    while True:
        path = screenshot(name)
        now = pixels(path)
        if now == last or time.time() > deadline:
            return path
        last = now


def _geometry(window):
    out = subprocess.run(['xdotool', 'getwindowgeometry', '--shell', window], capture_output=True, text=True,
                         check=True).stdout
    values = dict(line.split('=', 1) for line in out.split())
    return int(values['X']), int(values['Y']), int(values['WIDTH']), int(values['HEIGHT'])


class SettingsRun:
    """One settings run of the program and its dialog."""

    def __init__(self, test, *args, debug='+msgbox,+edit'):
        self.test = test
        self.run = test.start(*args, debug=debug)
        self.answered = 0

    # --- what the program shows ---

    def dialog(self, timeout=20):
        windows = wait_until(lambda: find_windows(DIALOG_PATTERN), timeout, what='the settings dialog')
        return windows[-1]

    def _set_texts(self):
        """(window, text) of every text put into an edit control, in order.
        User32's edit control traces the message before the text; the themed
        (Common Controls 6) one traces the text, then the message's end."""
        texts, window, pending = [], None, None
        for line in self.run.log().splitlines():
            found = re.search(r'hwnd=([0-9A-Fa-f]+) msg=c \(WM_SETTEXT\) wparam', line)
            if found:
                window = found.group(1)
                continue
            found = re.search(r'EDIT_WindowProc hwnd=([0-9A-Fa-f]+) msg=c -- ', line)
            if found:
                if pending is not None:
                    texts.append((found.group(1), pending))
                    pending = None
                continue
            found = re.search(r'EDIT_WM_SetText L"(.*)"(?:\.\.\.)?\s*$', line)  # long texts cut short
            if found:
                text = decode_debugstr_w(found.group(1))
                if window is not None:
                    texts.append((window, text))
                else:
                    pending = text
        return texts

    def _field_windows(self):
        windows = []
        for window, _ in self._set_texts():
            if window not in windows:
                windows.append(window)
        return windows[:len(FIELDS)]

    def fields(self):
        """What each edit field of the dialog was last set to."""
        names = dict(zip(self._field_windows(), FIELDS))
        shown = {}
        for window, text in self._set_texts():
            if window in names:
                shown[names[window]] = text
        return shown

    def field_updates(self):
        names = set(self._field_windows())
        return sum(1 for window, _ in self._set_texts() if window in names)

    def other_texts(self, since=0):
        """Texts put into edit controls that are not the dialog's fields."""
        names = set(self._field_windows())
        return [text for window, text in self._set_texts()[since:] if window not in names]

    def _pointer_moves(self):
        return len(re.findall(r'msg=200 (?:\(WM_MOUSEMOVE\) wparam|-- )', self.run.log()))

    def _taken(self, timeout=10):
        """True once the dialog has taken every input sent so far: a pointer
        move over its path field reaches that field (the +edit trace shows
        it) only after the input before it, and only while the dialog runs."""
        windows = find_windows(DIALOG_PATTERN)
        if not windows or not self.run.running():
            return False
        left, top, width, height = _geometry(windows[-1])
        x, y, w, h = PATH_FIELD
        # Of two places in the field, the one farther from the pointer, so that it moves.
        pointer = int(dict(item.split(':') for item in xdotool('getmouselocation'))['x'])
        spots = [int(left + (x + w * spot) * width / DIALOG_UNITS[0]) for spot in (0.3, 0.7)]
        before = self._pointer_moves()
        xdotool('mousemove', str(max(spots, key=lambda spot: abs(spot - pointer))),
                str(int(top + (y + h / 2) * height / DIALOG_UNITS[1])))
        try:
            wait_until(lambda: self._pointer_moves() > before or not self.run.running(), timeout,
                       what='the dialog to take its input')
        except AssertionError:
            return False
        return self._pointer_moves() > before

    def settled_screenshot(self, name):
        """A screenshot of what the dialog shows once it has taken its input."""
        self.test.assertTrue(self._taken(), 'the dialog takes no input')
        return steady_screenshot(name)

    def buttons(self, name):
        """(checked, enabled) of each image button, as a screenshot shows them."""
        window = self.dialog()
        png = self.settled_screenshot(name)
        left, top, width, height = _geometry(window)
        sx, sy = width / DIALOG_UNITS[0], height / DIALOG_UNITS[1]
        states = {}
        for button, (x, y, w, h) in BUTTONS.items():
            x, y, w, h = left + x * sx, top + y * sy, w * sx, h * sy
            # The centre of the box or circle: black or gray when checked.
            glyph = _gray(png, int(x + 7) - 2, int(y + h / 2) - 1, 5, 3)
            # The caption: black when enabled, gray when disabled.
            caption = _gray(png, int(x + 15), int(y + 1), int(w - 17), int(h - 2))
            states[button] = (min(glyph) < 200, min(caption) < 100)
        return states

    def remembering(self, name):
        """Whether the check box "Remember which pairs I have seen" shows checked."""
        window = self.dialog()
        png = self.settled_screenshot(name)
        left, top, width, height = _geometry(window)
        sx, sy = width / DIALOG_UNITS[0], height / DIALOG_UNITS[1]
        x, y, w, h = REMEMBER_BOX
        x, y, h = left + x * sx, top + y * sy, h * sy
        return min(_gray(png, int(x + 7) - 2, int(y + h / 2) - 1, 5, 3)) < 200

    def messages(self):
        return self.run.messages()

    # --- acting on it ---

    def keys(self, *keys):
        """Presses the keys in order (the dialog takes them in that order)."""
        xdotool('windowfocus', '--sync', self.dialog(), timeout=5)
        xdotool('key', *keys)

    def type(self, text):
        xdotool('windowfocus', '--sync', self.dialog(), timeout=5)
        xdotool('type', '--delay', '40', '--', text)

    def enter_number(self, field, text):
        """Replaces a number field's text by typing, as a user does."""
        self.keys(*FIELD_KEYS[field])
        if text:
            self.type(text)
        else:
            self.keys('BackSpace')

    def wait_message(self):
        """The text of the next message box, once it is up."""
        text = self.run.wait_message(self.answered + 1)
        wait_until(self.run.box_windows, 10, what='the message box window')
        return text

    def answer(self):
        """Presses Enter once in the message box that is up; waits until it is gone."""
        box = wait_until(self.run.box_windows, 10, what='a message box')[-1]
        xdotool('windowfocus', '--sync', box, timeout=5)
        xdotool('key', 'Return')
        self.answered += 1
        wait_until(lambda: box not in self.run.box_windows(), 10, what='the message box to close')

    def select_pack(self, path):
        """Opens the file dialog with the Selected Pack button and chooses path
        (typed, in any script)."""
        before = len(self._set_texts())
        self.keys('alt+s')
        chooser = wait_until(lambda: find_windows('^Select a Tovik'), 10, what='the file dialog')[-1]
        self.test.assertEqual(window_name(chooser), FILE_DIALOG_TITLE)
        # Ready to take the name once it has set its name field.
        initial = wait_until(lambda: self.other_texts(before), 10, what='the file dialog\'s name field')
        xdotool('windowfocus', '--sync', chooser, timeout=5)
        # A letter beyond the keyboard's map is typed through a key that
        # xdotool maps to it for the moment: slowly, so the program reads
        # the key while it is still mapped so.
        for run in re.findall(r'[\x00-\x7f]+|[^\x00-\x7f]+', win_path(path)):
            xdotool('type', '--delay', '20' if run.isascii() else '150', '--', run)
        xdotool('key', 'Return')
        wait_until(lambda: chooser not in find_windows('^Select a Tovik'), 10, what='the file dialog to close')
        return initial

    def wait_exchange(self, count):
        """Waits until the fields have been set `count` more times than now."""
        target = self.field_updates() + count
        return lambda: self.field_updates() >= target

    def open_about(self):
        self.keys('alt+space', 'Up', 'Return')
        return wait_until(lambda: find_windows('^%s$' % ABOUT_TITLE), 10, what='the About box')[-1]

    def still_open(self):
        """True when the dialog, after what was sent to it, still takes input."""
        return self._taken() and self.run.running() and bool(find_windows(DIALOG_PATTERN))

    def wait_exit(self):
        return self.run.wait_exit()


class DialogTestCase(WineTestCase):
    """A folder with a pack of three pairs selected in the settings file."""

    def setUp(self):
        super().setUp()
        self.pack = words_pack()
        self.pack_file = self.folder.write('words.pac', self.pack.encode())
        self.ini = self.folder.write('Tovik.ini', win_path(self.pack_file) + '\r\n')

    def settings(self, *args):
        return SettingsRun(self, *(args or ('/c',)))

    def hold(self, path):
        """Holds the file open without sharing, as another program might;
        returns what lets it go (it goes at the test's end in any case)."""
        holder = subprocess.Popen(['wine', os.path.join(TEST_TOOLS, 'hold_file.exe'), win_path(path)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.assertEqual(holder.stdout.readline().strip(), b'held')

        def release():
            if holder.poll() is None:
                holder.stdin.close()
                holder.wait(timeout=20)
            holder.stdout.close()
        self.addCleanup(release)
        return release

    def assert_unchanged(self):
        self.assertEqual(self.folder.read('words.pac'), self.pack.encode())
        self.assertEqual(self.folder.read('Tovik.ini'), (win_path(self.pack_file) + '\r\n').encode())

    def assert_saved(self, **changes):
        """The pack holds the rewrite with exactly these header fields changed,
        and the settings file names it."""
        self.assertEqual(self.folder.read('words.pac'), self.pack.rewritten(self.pack.encode(), **changes))
        self.assertEqual(self.folder.read('Tovik.ini'), (win_path(self.pack_file) + '\r\n').encode())


class FirstRun(WineTestCase):
    def test_without_a_settings_file_ok_records_that_no_pack_is_selected(self):
        dialog = SettingsRun(self)  # no argument: the dialog has no owner
        self.assertEqual(dialog.wait_message(), SELECT_VALID)
        self.assertFalse(find_windows(DIALOG_PATTERN), 'the message comes before the dialog')
        self.assertEqual(self.folder.read('Tovik.ini'), (SELECT_VALID + '\r\n').encode())
        dialog.answer()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        self.assertEqual(dialog.fields(), {'path': NO_VALID_YET, 'example1': '', 'example2': '', 'label1': '',
                                           'label2': '', 'minTime1': '0', 'minTime2': '0', 'iterationsA': '0',
                                           'iterationsB': '0'})
        self.assertEqual(dialog.buttons('settings_first_run'),
                         {'imageDisplay': (True, True), 'inRunA': (True, True), 'inRunB': (False, True),
                          'always': (False, True)})

        dialog.keys('Return')
        self.assertEqual(dialog.wait_message(), SELECT_VALID)
        dialog.answer()
        dialog.wait_exit()
        self.assertEqual(self.folder.read('Tovik.ini'), (NO_VALID_YET + '\r\n').encode())


class Confirming(DialogTestCase):
    def test_the_dialog_shows_the_pack(self):
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        shown = dialog.fields()
        self.assertIn((shown['example1'], shown['example2']), [pair[:2] for pair in self.pack.pairs.values()])
        del shown['example1'], shown['example2']
        self.assertEqual(shown, {'path': win_path(self.pack_file), 'label1': 'English', 'label2': 'French',
                                 'minTime1': '3', 'minTime2': '5', 'iterationsA': '2', 'iterationsB': '1'})
        self.assertEqual(dialog.buttons('settings_dialog'),
                         {'imageDisplay': (True, True), 'inRunA': (True, True), 'inRunB': (False, True),
                          'always': (False, True)})
        self.assertEqual(dialog.messages(), [])
        self.assertEqual(window_name(dialog.dialog()), DIALOG_TITLE)
        dialog.keys('Escape')
        dialog.wait_exit()

    def test_a_changed_number_is_written_alone(self):
        # Three digits, as many as the range allows: each field takes them.
        for field in FIELD_KEYS:
            with self.subTest(field=field):
                self.folder.write('words.pac', self.pack.encode())
                dialog = self.settings()
                dialog.enter_number(field, '150')
                dialog.keys('Return')
                dialog.wait_exit()
                self.assertEqual(dialog.messages(), [])
                self.assert_saved(**{field: 150})

    def test_ok_unchanged_rewrites_the_pack_in_its_map_order(self):
        self.pack = DialogPack([('one %d' % k, 'un %d' % k) for k in range(1, 21)])
        self.folder.write('words.pac', self.pack.encode())
        dialog = self.settings()
        dialog.dialog()
        dialog.keys('Return')
        dialog.wait_exit()
        self.assert_saved()
        self.assertNotEqual(self.folder.read('words.pac'), self.pack.encode())

    def test_image_words_are_written_back_as_the_controls_show_them(self):
        cases = [
            ('true', 'inRunB', (True, False, True, False), 'true', 'inRunB'),
            ('TRUE', 'inRunA', (False, True, False, False), 'false', 'inRunA'),
            ('true', 'atTop', (True, False, False, True), 'true', 'always'),
            ('no', 'inrunb', (False, False, False, True), 'false', 'always'),
        ]
        for display, placement, (checked, inRunA, inRunB, always), written_display, written_placement in cases:
            with self.subTest(display=display, placement=placement):
                self.pack = words_pack(imageDisplay=display, imagePlacement=placement)
                self.folder.write('words.pac', self.pack.encode())
                dialog = self.settings()
                states = dialog.buttons('settings_%s_%s' % (display, placement))
                self.assertEqual(states, {'imageDisplay': (checked, True), 'inRunA': (inRunA, checked),
                                          'inRunB': (inRunB, checked), 'always': (always, checked)})
                dialog.keys('Return')
                dialog.wait_exit()
                self.assert_saved(imageDisplay=written_display, imagePlacement=written_placement)

    def test_a_cleared_box_disables_the_placements_and_keeps_the_one_chosen(self):
        dialog = self.settings()
        dialog.keys('alt+b', 'alt+i')
        self.assertEqual(dialog.buttons('settings_box_cleared'),
                         {'imageDisplay': (False, True), 'inRunA': (False, False), 'inRunB': (True, False),
                          'always': (False, False)})
        dialog.keys('alt+a')  # a disabled button takes no choice
        dialog.keys('alt+i')
        self.assertEqual(dialog.buttons('settings_box_checked_again'),
                         {'imageDisplay': (True, True), 'inRunA': (False, True), 'inRunB': (True, True),
                          'always': (False, True)})
        dialog.keys('alt+i', 'Return')
        dialog.wait_exit()
        self.assert_saved(imageDisplay='false', imagePlacement='inRunB')

    def test_wide_labels_and_examples_show_and_survive_the_save(self):
        self.pack = DialogPack([(Wide('кошка'), Wide('猫'))], label1=Wide('Русский'), label2=Wide('日本語'))
        self.folder.write('words.pac', self.pack.encode())
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        shown = dialog.fields()
        self.assertEqual((shown['label1'], shown['label2'], shown['example1'], shown['example2']),
                         ('Русский', '日本語', 'кошка', '猫'))
        dialog.enter_number('minTime2', '12')
        dialog.keys('Return')
        dialog.wait_exit()
        self.assert_saved(minTime2=12)


class Refusing(DialogTestCase):
    def test_a_bad_number_is_refused_until_it_is_corrected(self):
        dialog = self.settings()
        for text, message in [('', ENTER_INTEGER), ('-0', ENTER_INTEGER), ('+0', ENTER_INTEGER),
                              ('1.5', ENTER_INTEGER), ('0x', ENTER_INTEGER), ('a', ENTER_INTEGER),
                              ('-1', ENTER_RANGE), ('1000', ENTER_RANGE)]:
            with self.subTest(text=text):
                dialog.enter_number('minTime1', text)
                dialog.keys('Return')
                self.assertEqual(dialog.wait_message(), message)
                dialog.answer()
                self.assertTrue(dialog.still_open())
                self.assert_unchanged()
        # The refused field has the focus with its text selected: typing
        # replaces it. Blanks and a sign around the number are taken.
        dialog.type(' +07 ')
        dialog.keys('Return')
        dialog.wait_exit()
        self.assertEqual(len(dialog.messages()), 8)
        self.assert_saved(minTime1=7)

    def test_the_check_stops_at_the_first_bad_field_in_order(self):
        dialog = self.settings()
        dialog.enter_number('iterationsB', '1.5')
        dialog.enter_number('minTime2', '-1')
        dialog.keys('Return')
        self.assertEqual(dialog.wait_message(), ENTER_RANGE)
        dialog.answer()
        dialog.type('4')
        dialog.keys('Return')
        self.assertEqual(dialog.wait_message(), ENTER_INTEGER)
        dialog.answer()
        dialog.type('6')
        dialog.keys('Return')
        dialog.wait_exit()
        self.assertEqual(dialog.messages(), [ENTER_RANGE, ENTER_INTEGER])
        self.assert_saved(minTime2=4, iterationsB=6)

    def test_values_outside_the_range_are_shown_as_they_are_and_refused(self):
        self.pack = words_pack(minTime1=1000, iterationsB=-5)
        self.folder.write('words.pac', self.pack.encode())
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        self.assertEqual((dialog.fields()['minTime1'], dialog.fields()['iterationsB']), ('1000', '-5'))
        dialog.keys('Return')
        self.assertEqual(dialog.wait_message(), ENTER_RANGE)
        dialog.answer()
        self.assert_unchanged()
        dialog.type('9')
        dialog.keys('Return')
        self.assertEqual(dialog.wait_message(), ENTER_RANGE)
        dialog.answer()
        dialog.type('2')
        dialog.keys('Return')
        dialog.wait_exit()
        self.assert_saved(minTime1=9, iterationsB=2)


class NumberFields(DialogTestCase):
    """A loaded value of three digits shows whole. (Typing 150 into each field:
    Confirming; 1000 and ' +07 ': Refusing.)"""

    def test_a_loaded_three_digit_value_shows_whole(self):
        self.pack = words_pack(minTime1=999, minTime2=888, iterationsA=888, iterationsB=999)
        self.folder.write('words.pac', self.pack.encode())
        dialog = self.settings()
        window = dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        # The focus (and the selection the first field starts with) off the number fields.
        dialog.keys('shift+Tab')
        png = dialog.settled_screenshot('settings_three_digits')
        left, top, width, height = _geometry(window)
        for field, rect in NUMBER_FIELDS.items():
            # Three equal digits: three runs of ink of one width, the last one
            # not cut off at the field's edge.
            runs = ink_runs(png, (left, top, width, height), rect)
            self.assertEqual(len(runs), 3, (field, runs))
            self.assertEqual(len(set(runs)), 1, (field, runs))
        dialog.keys('Escape')
        dialog.wait_exit()


class ExampleFields(DialogTestCase):
    def test_line_breaks_show_as_a_mark_and_stay_in_the_pack(self):
        self.pack = DialogPack([('Many happy\r\nreturns!', Wide('Joyeux\nanniversaire'))])
        self.folder.write('words.pac', self.pack.encode())
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        shown = dialog.fields()
        self.assertEqual((shown['example1'], shown['example2']),
                         ('Many happy \u00b6 returns!', 'Joyeux \u00b6 anniversaire'))
        dialog.settled_screenshot('settings_line_breaks')
        dialog.keys('Return')
        dialog.wait_exit()
        self.assertEqual(dialog.messages(), [])
        self.assert_saved()


class Leaving(DialogTestCase):
    def test_ok_on_a_pack_held_open_keeps_the_settings_file_and_says_why(self):
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        release = self.hold(self.pack_file)
        dialog.enter_number('minTime1', '7')
        dialog.keys('Return')
        self.assertEqual(dialog.wait_message(), not_saved(
            self.pack_file, 'Another program has the pack open. Close it there, then click OK again.'))
        dialog.answer()
        self.assertTrue(dialog.still_open())
        self.assert_unchanged()
        # Once the other program lets go, OK saves what was typed.
        release()
        dialog.keys('Return')
        dialog.wait_exit()
        self.assert_saved(minTime1=7)

    def test_escape_writes_nothing_even_after_another_pack_was_selected(self):
        other = DialogPack([('Hund', 'hond')], label1='German', label2='Dutch')
        other_file = self.folder.write('other.pac', other.encode())
        dialog = self.settings()
        dialog.enter_number('minTime1', '7')
        dialog.select_pack(other_file)
        wait_until(lambda: dialog.fields().get('label1') == 'German', 10, what='the other pack')
        dialog.keys('Escape')
        dialog.wait_exit()
        self.assert_unchanged()
        self.assertEqual(self.folder.read('other.pac'), other.encode())
        self.assertEqual(dialog.messages(), [])

    def test_ok_after_the_pack_went_away_reports_it_and_closes(self):
        dialog = self.settings()
        dialog.dialog()
        os.remove(self.pack_file)
        dialog.keys('Return')
        self.assertEqual(dialog.wait_message(), SELECT_VALID)
        dialog.answer()
        dialog.wait_exit()
        self.assertFalse(os.path.exists(self.pack_file))
        self.assertEqual(self.folder.read('Tovik.ini'), (NO_VALID_YET + '\r\n').encode())

    def test_ok_on_a_write_protected_pack_says_so_and_writes_nothing(self):
        dialog = self.settings()
        dialog.dialog()
        # Root writes to read-only files; an immutable file refuses even root.
        protect = ['chattr', '+i', self.pack_file] if os.geteuid() == 0 else ['chmod', 'a-w', self.pack_file]
        if subprocess.run(protect, capture_output=True).returncode != 0:
            self.skipTest('cannot write-protect a file here')
        try:
            dialog.enter_number('minTime1', '7')
            dialog.keys('Return')
            self.assertEqual(dialog.wait_message(),
                             not_saved(self.pack_file, 'The pack is read-only, or you may not change it.'))
            dialog.answer()
            self.assertTrue(dialog.still_open())
            dialog.keys('Escape')
            dialog.wait_exit()
        finally:
            if protect[0] == 'chattr':
                subprocess.run(['chattr', '-i', self.pack_file], check=True)
        self.assert_unchanged()

    def test_ok_on_a_pack_cut_short_stops_and_writes_nothing(self):
        dialog = self.settings()
        dialog.dialog()
        cut = self.pack.encode()[:30]
        self.folder.write('words.pac', cut)
        dialog.enter_number('minTime1', '7')
        dialog.keys('Return')
        self.assertEqual(dialog.wait_message(), END_OF_FILE)
        dialog.answer()
        self.assertTrue(dialog.still_open())
        self.assertEqual(self.folder.read('words.pac'), cut)
        self.assertEqual(self.folder.read('Tovik.ini'), (win_path(self.pack_file) + '\r\n').encode())
        dialog.keys('Escape')
        dialog.wait_exit()


class SelectingPacks(DialogTestCase):
    def test_another_pack_replaces_everything_shown_and_typed(self):
        other = DialogPack([('Hund', 'hond')], label1='German', label2='Dutch', minTime1=9, minTime2=8,
                           iterationsA=7, iterationsB=6, imageDisplay='false', imagePlacement='always')
        other_file = self.folder.write('other.pac', other.encode())
        dialog = self.settings()
        dialog.enter_number('minTime1', '42')
        dialog.enter_number('iterationsB', '43')
        initial = dialog.select_pack(other_file)
        self.assertEqual(initial, ['words.pac'], 'the file dialog starts on the selected pack')
        wait_until(lambda: dialog.fields().get('label1') == 'German', 10, what='the other pack')
        self.assertEqual(dialog.fields(), {'path': win_path(other_file), 'example1': 'Hund', 'example2': 'hond',
                                           'label1': 'German', 'label2': 'Dutch', 'minTime1': '9',
                                           'minTime2': '8', 'iterationsA': '7', 'iterationsB': '6'})
        self.assertEqual(dialog.buttons('settings_other_pack'),
                         {'imageDisplay': (False, True), 'inRunA': (False, False), 'inRunB': (False, False),
                          'always': (True, False)})
        dialog.keys('Return')
        dialog.wait_exit()
        self.assertEqual(dialog.messages(), [])
        self.assertEqual(self.folder.read('other.pac'), other.rewritten(other.encode()))
        self.assertEqual(self.folder.read('words.pac'), self.pack.encode())
        self.assertEqual(self.folder.read('Tovik.ini'), (win_path(other_file) + '\r\n').encode())

    def test_a_pack_that_cannot_be_opened_changes_only_the_path(self):
        held_file = self.folder.write('held.pac', words_pack(label1='Held').encode())
        self.hold(held_file)
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        before = dialog.fields()
        dialog.enter_number('minTime1', '42')  # typed, then lost to the selection
        dialog.select_pack(held_file)
        self.assertEqual(dialog.wait_message(), SELECT_VALID)
        dialog.answer()
        wait_until(lambda: dialog.fields()['path'] == NO_VALID_YET, 10, what='the placeholder path')
        self.assertEqual(dialog.fields(), dict(before, path=NO_VALID_YET))
        # With no pack that can be opened, the file dialog starts without a name.
        self.assertEqual([text for text in dialog.select_pack(self.pack_file) if text], [])
        wait_until(lambda: dialog.fields().get('path') == win_path(self.pack_file), 10, what='the pack again')
        dialog.keys('Escape')
        dialog.wait_exit()
        self.assert_unchanged()

    def test_a_pack_without_pairs_shows_its_preferences_with_the_previous_example(self):
        empty = DialogPack([], label1='German', label2='Dutch', minTime1=9, pairCount=0)
        empty_file = self.folder.write('empty.pac', empty.encode())
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        before = dialog.fields()
        dialog.select_pack(empty_file)
        self.assertEqual(dialog.wait_message(), win_path(empty_file) + '\ncontains no pairs!')
        dialog.answer()
        wait_until(lambda: dialog.fields().get('label1') == 'German', 10, what='the empty pack')
        self.assertEqual(dialog.fields(), dict(before, path=win_path(empty_file), label1='German', label2='Dutch',
                                               minTime1='9'))
        dialog.keys('Escape')
        dialog.wait_exit()

    def test_a_pack_cut_short_is_reported_and_the_dialog_goes_on(self):
        cut_file = self.folder.write('cut.pac', words_pack(label1='Cut').encode()[:40])
        dialog = self.settings()
        dialog.dialog()
        dialog.select_pack(cut_file)
        self.assertEqual(dialog.wait_message(), END_OF_FILE)
        dialog.answer()
        self.assertTrue(dialog.still_open())
        self.assertEqual(dialog.fields()['path'], win_path(cut_file))
        self.assertEqual(dialog.fields()['label1'], 'English')
        dialog.keys('Escape')
        dialog.wait_exit()
        self.assert_unchanged()


class Remembering(DialogTestCase):
    """The line below the pack's name says how far the learner's round has
    come; the check box, on by default, keeps the switch for this user in
    %APPDATA%\\Tovik\\progress."""

    def setUp(self):
        super().setUp()
        env = dict(os.environ, WINEDEBUG='-all')
        appdata = subprocess.run(['wine', 'cmd', '/c', 'echo', '%APPDATA%'], capture_output=True, text=True,
                                 env=env, timeout=60).stdout.strip()
        self.switch = subprocess.run(['winepath', '-u', appdata + '\\Tovik\\progress\\remember'],
                                     capture_output=True, text=True, env=env, timeout=60).stdout.strip()
        self.addCleanup(lambda: os.path.exists(self.switch) and os.remove(self.switch))
        if os.path.exists(self.switch):
            os.remove(self.switch)

    def test_the_progress_line_and_the_check_box_that_turns_remembering_off(self):
        dialog = SettingsRun(self, '/c', debug='+msgbox,+edit,+text')
        dialog.dialog()
        wait_until(lambda: 'L"0 of 3 pairs shown in this round"' in dialog.run.log(), 10, what='the progress line')
        self.assertTrue(dialog.remembering('settings_remembering_on'))
        dialog.keys('alt+r')
        self.assertFalse(dialog.remembering('settings_remembering_unticked'))
        dialog.keys('Return')
        dialog.wait_exit()
        with open(self.switch) as f:
            self.assertEqual(f.read(), 'off\n')
        self.assert_saved()

        again = self.settings()
        self.assertFalse(again.remembering('settings_remembering_off'))
        again.keys('alt+r', 'Return')
        again.wait_exit()
        with open(self.switch) as f:
            self.assertEqual(f.read(), 'on\n')

        # Cancel keeps the switch as it was.
        cancelled = self.settings()
        cancelled.keys('alt+r', 'Escape')
        cancelled.wait_exit()
        with open(self.switch) as f:
            self.assertEqual(f.read(), 'on\n')


class AboutBox(DialogTestCase):
    def test_opens_from_the_system_menu_and_leaves_the_dialog_as_it_was(self):
        dialog = self.settings()
        dialog.enter_number('minTime1', '7')
        about = dialog.open_about()
        steady_screenshot('about_box')
        xdotool('windowfocus', '--sync', about, timeout=5)
        xdotool('key', 'Escape')
        wait_until(lambda: not find_windows('^%s$' % ABOUT_TITLE), 10, what='the About box to close')
        self.assertTrue(dialog.still_open())
        self.assert_unchanged()
        # The focus is back in the field, after the 7 typed before.
        dialog.type('5')
        dialog.keys('Return')
        dialog.wait_exit()
        self.assertEqual(dialog.messages(), [])
        self.assert_saved(minTime1=75)


if __name__ == '__main__':
    unittest.main()
