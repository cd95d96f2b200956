"""The module as a user meets it: `tovik -root -pack PACK` on a virtual
display shows the title lines, then the centred logo, then pairs, in the
colours of the session's tables; it ends on SIGTERM. Screenshots of each
screen go to build/native/screenshots/x11/."""
import os
import shutil
import subprocess
import time
import unittest

from module_harness import (ENDED_BY_SIGTERM, HEIGHT, LABEL_COLOUR, STRING1_COLOURS, STRING2_COLOURS, TITLE_COLOUR, WIDTH, Module,
                            VirtualDisplay, bounds, dominant, ink_rows, lit, make_images, packs, read_bmp, sample_folder,
                            wait_for)


def neutral(points):
    """Antialiased label text on black: every pixel a shade of the label grey."""
    return all(abs(r - g) <= 4 and b >= r - 2 and r <= LABEL_COLOUR[0] + 4 for _, _, (r, g, b) in points)


def runs_of(rows):
    """The screen's bands of ink, each as its (x, y, colour) points. A band
    too low for a line of text (the accents over a line) joins the next."""
    bands = []
    for first, last in ink_rows(rows):
        if bands and bands[-1][1] - bands[-1][0] < 9:
            first = bands.pop()[0]
        bands.append((first, last))
    return [[(x, y, p) for y in range(first, last + 1) for x, p in enumerate(rows[y]) if p != (0, 0, 0)]
            for first, last in bands]


def kind(points):
    _, top, _, bottom = bounds(points)
    if bottom - top > 60:
        return 'picture'  # taller than any line of text
    colour = dominant(points)
    if colour in STRING1_COLOURS and colour not in STRING2_COLOURS:
        return 'string1'
    if colour in STRING2_COLOURS and colour not in STRING1_COLOURS:
        return 'string2'
    if neutral(points):
        return 'label'
    return 'other'


class SampleFolderCase(unittest.TestCase):
    """Each test gets a virtual display of its own and a copy of the sample
    folder, both gone after it."""

    def setUp(self):
        self.display = VirtualDisplay()
        self.folder = sample_folder()

    def tearDown(self):
        self.display.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class SamplePack(SampleFolderCase):

    def test_title_then_logo_then_pairs(self):
        module = Module(self.display, ['-root', '-pack', 'english-french.pac'], cwd=self.folder)
        try:
            # The title: three lines at the top-left corner in the title colour, nothing else.
            title = wait_for(lambda: (lambda rows: rows if len(ink_rows(rows)) == 3 else None)(
                self.display.pixels(0, 0, 400, 60)), 10, what='the three title lines')
            title_seen = time.monotonic()
            self.display.screenshot('title')
            self.assertEqual(dominant(lit(title)), TITLE_COLOUR)
            left, top, right, _ = bounds(lit(title))
            self.assertLessEqual(left, 2)
            self.assertLessEqual(top, 4)
            self.assertGreater(right, 150)  # "English & French: everyday words" in 10-point bold
            self.assertFalse(lit(self.display.pixels(0, 60, WIDTH, HEIGHT - 60)), 'only the title lines are drawn')

            # The logo, centred, 4 seconds (by the clock's whole seconds) after the title.
            logo = read_bmp(os.path.join(self.folder, 'Tovik.bmp'))
            width, height = len(logo[0]), len(logo)
            x, y = (WIDTH - width) // 2, (HEIGHT - height) // 2
            lower = int(height * 0.6)  # the logo lines are written over the part above

            def logo_stands():
                return self.display.pixels(x, y + lower, width, 1)[0] == logo[lower]
            wait_for(lambda: logo_stands() and not lit(self.display.pixels(0, 0, 100, 40)), 8,
                     what='the centred logo')
            self.assertGreater(time.monotonic() - title_seen, 2.5)
            self.display.screenshot('logo')
            shown = self.display.pixels(x, y, width, height)
            self.assertEqual(shown[lower:], logo[lower:])
            self.assertIn(TITLE_COLOUR, {p for row in shown[:lower] for p in row})
            self.assertFalse(lit(self.display.pixels(0, 0, WIDTH, y)), 'nothing above the logo')

            # Pairs: String #1 in a warm colour with its grey label, then String #2 in a cool one.
            def first_string():
                if logo_stands():
                    return None
                rows = self.display.pixels()
                kinds = [kind(points) for points in runs_of(rows)]
                return kinds if 'label' in kinds else None
            kinds = wait_for(first_string, 15, interval=0.3, what='the first string of a pair')
            self.display.screenshot('pair-first-string')
            self.assertEqual([k for k in kinds if k != 'picture'], ['string1', 'label'])

            def both_strings():
                kinds = [kind(points) for points in runs_of(self.display.pixels())]
                return kinds if kinds.count('label') == 2 else None
            kinds = wait_for(both_strings, 10, interval=0.3, what='the second string of the pair')
            self.display.screenshot('pair-both-strings')
            self.assertEqual([k for k in kinds if k != 'picture'], ['string1', 'label', 'string2', 'label'])
            self.assertTrue(module.running())
        finally:
            status = module.end()
        self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())


class PairWithImage(SampleFolderCase):
    """A pack of one pair with a picture: in Run A the picture stands above
    String #1, copied pixel for pixel, the string 12 pixels below it."""

    def setUp(self):
        super().setUp()
        with open(os.path.join(self.folder, 'sun.pac'), 'wb') as f:
            f.write(packs.pack([('the sun', 'le soleil', 'Sun')], title='Sun', min_times=(2, 2),
                               iterations=(1, 1)))

    def test_picture_above_the_first_string(self):
        picture = read_bmp(os.path.join(self.folder, 'sun.bmp'))
        width, height = len(picture[0]), len(picture)
        module = Module(self.display, ['-root', '-pack', os.path.join(self.folder, 'sun.pac')], cwd='/',
                        fast_title=True)
        try:
            def picture_corner():
                rows = self.display.pixels()
                for top, row in enumerate(rows[:HEIGHT - height + 1]):
                    for left in range(WIDTH - width + 1):
                        if row[left] == picture[0][0] and row[left:left + width] == picture[0] \
                                and all(rows[top + j][left:left + width] == picture[j] for j in range(height)):
                            return rows, left, top
                return None
            rows, left, top = wait_for(picture_corner, 20, interval=0.5, what='the pair picture')
            self.display.screenshot('pair-with-image')
            below = [(px, py, p) for px, py, p in lit(rows) if py >= top + height]
            self.assertTrue(below)
            bx0, by0, _, _ = bounds(below)
            self.assertGreaterEqual(by0, top + height + 12)
            self.assertLessEqual(by0, top + height + 12 + 14)  # the string's capitals, under its internal leading
            self.assertGreaterEqual(bx0, left)
            self.assertLessEqual(bx0, left + 4)
            self.assertFalse([p for p in lit(rows) if p[1] < top], 'nothing above the picture')
        finally:
            status = module.end()
        self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())


class MissingLogo(SampleFolderCase):
    """A logo file that does not load gives way to the built-in logo, with
    one line on stderr, and the pairs come as ever."""

    def test_built_in_logo_then_pairs(self):
        missing = os.path.join(self.folder, 'none.bmp')
        module = Module(self.display, ['-root', '-pack', 'english-french.pac', '-logo', missing], cwd=self.folder)
        try:
            logo = make_images.logo()  # the bundled logo's design before its colours are fitted to the table
            width, height = len(logo[0]), len(logo)
            x, y = (WIDTH - width) // 2, (HEIGHT - height) // 2
            lower = int(height * 0.6)
            wait_for(lambda: self.display.pixels(x, y + lower, width, height - lower) == logo[lower:], 12,
                     what='the built-in logo')
            self.display.screenshot('built-in-logo')

            def first_string():
                kinds = [kind(points) for points in runs_of(self.display.pixels())]
                return kinds if 'label' in kinds else None
            wait_for(first_string, 15, interval=0.3, what='a pair after the built-in logo')
            self.display.screenshot('pair-after-built-in-logo')
            self.assertTrue(module.running())
        finally:
            status = module.end()
        self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())
        self.assertEqual(module.stderr(),
                         'tovik: the logo %s does not exist; the built-in logo is shown instead.\n' % missing)


class RepaintDuringAPair(SampleFolderCase):
    """An exposure of the whole screen (xrefresh) while a pair's first string
    stands: the title runs again and ends on the centred logo, and nothing
    of that pair is drawn over the logo; the next pair clears it."""

    def test_the_logo_after_a_repaint_stays_clear(self):
        pack = os.path.join(self.folder, 'words.pac')
        with open(pack, 'wb') as f:
            f.write(packs.pack([('the sun', 'le soleil'), ('the moon', 'la lune'), ('an apple', 'une pomme')],
                               title='Words', min_times=(3, 5), iterations=(1, 1)))
        logo = read_bmp(os.path.join(self.folder, 'Tovik.bmp'))
        width, height = len(logo[0]), len(logo)
        x, y = (WIDTH - width) // 2, (HEIGHT - height) // 2
        lower = int(height * 0.6)

        def logo_stands():
            return self.display.pixels(x, y + lower, width, 1)[0] == logo[lower]

        def kinds():
            return [kind(points) for points in runs_of(self.display.pixels())]
        module = Module(self.display, ['-root', '-pack', pack], cwd=self.folder)
        try:
            wait_for(lambda: not logo_stands() and kinds() == ['string1', 'label'], 20, interval=0.2,
                     what='the first string of a pair')
            subprocess.run(['xrefresh'], env=self.display.env(), check=True, timeout=20)
            wait_for(lambda: len(ink_rows(self.display.pixels())) == 3, 5, what='the title lines again')
            wait_for(lambda: logo_stands() and not lit(self.display.pixels(0, 0, 100, 40)), 8,
                     what='the centred logo')

            def settled():
                first = self.display.pixels()
                return first if self.display.pixels() == first else None
            shown = wait_for(settled, 5, what='the logo screen')
            self.display.screenshot('repaint-logo')
            # Until the next pair clears the window, the logo screen stays as it is.
            changed = wait_for(lambda: (lambda rows: rows if rows != shown else None)(self.display.pixels()), 20,
                               interval=0.1, what='the next pair')
            self.assertFalse(logo_stands(), 'something was drawn over the logo')
            self.assertNotEqual(changed[y + lower][x:x + width], logo[lower])
            self.display.screenshot('repaint-next-pair')
            self.assertTrue(module.running())
        finally:
            status = module.end()
        self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())


class OwnWindow(SampleFolderCase):
    """Without -root or a daemon's window, the module opens a window of its
    own named Tovik, shows the session there, and ends on q."""

    def xdotool(self, *args):
        return subprocess.run(['xdotool', *args], capture_output=True, text=True, env=self.display.env(),
                              timeout=20).stdout.split()

    def test_a_window_of_its_own(self):
        # The settings file names the pack when no -pack is given.
        config = os.path.join(self.folder, 'config')
        os.makedirs(os.path.join(config, 'tovik'))
        with open(os.path.join(config, 'tovik', 'tovik.conf'), 'w') as f:
            f.write(os.path.join(self.folder, 'greek-english.pac') + '\n')
        module = Module(self.display, [], env=self.display.env(XDG_CONFIG_HOME=config))
        try:
            window = wait_for(lambda: self.xdotool('search', '--name', '^Tovik$'), 10, what='the window')[0]
            title = wait_for(lambda: (lambda rows: rows if len(ink_rows(rows)) == 3 else None)(
                self.display.pixels(0, 0, 400, 60)), 10, what='the title in the window')
            self.assertEqual(dominant(lit(title)), TITLE_COLOUR)
            self.display.screenshot('own-window-title')
            self.xdotool('windowfocus', '--sync', window, 'key', 'q')
            self.assertEqual(module.process.wait(timeout=10), 0)
        finally:
            module.end()


if __name__ == '__main__':
    unittest.main()
