"""A preview: the module in a 200 x 150 window it is given (-window-id, as a
settings program's preview pane), where everything is drawn in proportion to
the window (its 200 / 640 of a full screen): the three title lines inside
it, then the whole logo centred in it, then a pair whose picture is scaled
with it, all within the window. And on a display of twice the resolution
(Xft.dpi: 192) the logo is drawn twice as large, as its lines are."""
import os
import shutil
import subprocess
import unittest

from module_harness import (ENDED_BY_SIGTERM, SCREEN_HEIGHT, SCREEN_WIDTH, TITLE_COLOUR, Module, PlainWindow, VirtualDisplay, bounds, ink_rows, lit, packs,
                            read_bmp, sample_folder, wait_for)

LEFT, TOP, WIDTH, HEIGHT = 100, 100, 200, 150
SCALE = 0.3125  # the smaller of 200 / 640 and 150 / 480
LOGO_INSIDE = (0, 0, 128)  # the logo's dark blue panel
SKY = (42, 159, 255)  # the most of sun.bmp


def near(colour, target, slack=3):
    return all(abs(a - b) <= slack for a, b in zip(colour, target))


class Preview(unittest.TestCase):
    def setUp(self):
        self.display = VirtualDisplay()
        self.addCleanup(self.display.close)
        self.folder = sample_folder()
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.window = PlainWindow(self.display, LEFT, TOP, WIDTH, HEIGHT)
        self.addCleanup(self.window.close)

    def pixels(self):
        return self.display.pixels(LEFT, TOP, WIDTH, HEIGHT)

    def test_title_logo_and_a_pair_fit_a_small_window(self):
        with open(os.path.join(self.folder, 'sun.pac'), 'wb') as f:
            f.write(packs.pack([('the sun', 'le soleil', 'Sun')], title='English & French: everyday words',
                               min_times=(2, 2), iterations=(1, 1)))
        picture = read_bmp(os.path.join(self.folder, 'sun.bmp'))
        module = Module(self.display, ['-window-id', str(self.window.id), '-pack', 'sun.pac'], cwd=self.folder)
        try:
            # The title: three lines, none cut at the window's right edge.
            rows = wait_for(lambda: (lambda r: r if len(ink_rows(r)) == 3 else None)(self.pixels()), 10,
                            what='the title lines')
            self.display.screenshot('preview-title')
            left, top, right, bottom = bounds(lit(rows))
            self.assertLess(right, WIDTH - 20)
            self.assertLess(bottom, HEIGHT // 2)

            # The whole logo, centred, at the window's scale.
            def logo_shown():
                rows = self.pixels()
                return rows if sum(p == LOGO_INSIDE for row in rows for p in row) > 2000 else None
            rows = wait_for(logo_shown, 10, what='the logo')
            self.display.screenshot('preview-logo')
            logo = read_bmp(os.path.join(self.folder, 'Tovik.bmp'))
            width, height = round(len(logo[0]) * SCALE), round(len(logo) * SCALE)
            x, y = (WIDTH - width) // 2, (HEIGHT - height) // 2
            left, top, right, bottom = bounds(lit(rows))
            for got, expected in ((left, x), (top, y), (right, x + width - 1), (bottom, y + height - 1)):
                self.assertLessEqual(abs(got - expected), 1, (bounds(lit(rows)), (x, y, width, height)))

            # The pair: its picture at the window's scale, and below it both strings with their
            # labels (four bands of ink), the last one above the window's bottom edge.
            def pair_shown():
                rows = self.pixels()
                sky = [(px, py) for px, py, p in lit(rows) if near(p, SKY)]
                if len(sky) < 100 or any(p == LOGO_INSIDE for row in rows for p in row):
                    return None
                top = max(py for _, py in sky) + 2
                bands = ink_rows(rows[top:])
                return (rows, sky, bands) if len(bands) >= 4 else None
            rows, sky, bands = wait_for(pair_shown, 20, interval=0.2, what='the pair with its picture')
            self.display.screenshot('preview-pair')
            sx0, sy0, sx1, sy1 = min(p[0] for p in sky), min(p[1] for p in sky), max(p[0] for p in sky), \
                max(p[1] for p in sky)
            side = round(len(picture) * SCALE)
            self.assertLessEqual(abs(sx1 - sx0 + 1 - side), 1)
            self.assertLessEqual(abs(sy1 - sy0 + 1 - side), 1)
            self.assertLess(sy1 + 2 + bands[-1][1], HEIGHT - 1, 'the last label is not cut off at the bottom')
        finally:
            status = module.end()
        self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())
        self.assertEqual(module.stderr(), '')


class HighResolution(unittest.TestCase):
    def setUp(self):
        self.display = VirtualDisplay()
        self.addCleanup(self.display.close)
        self.folder = sample_folder()
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_the_logo_grows_with_its_lines(self):
        subprocess.run(['xrdb', '-display', self.display.name, '-nocpp', '-merge'], input='Xft.dpi: 192\n',
                       text=True, check=True, timeout=10)
        module = Module(self.display, ['-root', '-pack', 'english-french.pac'], cwd=self.folder)
        try:
            logo = read_bmp(os.path.join(self.folder, 'Tovik.bmp'))
            width, height = 2 * len(logo[0]), 2 * len(logo)
            x, y = (SCREEN_WIDTH - width) // 2, (SCREEN_HEIGHT - height) // 2

            def logo_shown():
                rows = self.display.pixels()
                return rows if sum(p == LOGO_INSIDE for row in rows for p in row) > 50000 else None
            rows = wait_for(logo_shown, 12, what='the logo')
            self.display.screenshot('logo-192-dpi')
            left, top, right, bottom = bounds(lit(rows))
            for got, expected in ((left, x), (top, y), (right, x + width - 1), (bottom, y + height - 1)):
                self.assertLessEqual(abs(got - expected), 1, (bounds(lit(rows)), (x, y, width, height)))
            # The lines written over it stay off its border (6 pixels wide here) and above its divider.
            lines = [(px, py) for px, py, p in lit(rows) if p == TITLE_COLOUR and py < y + height // 2]
            self.assertTrue(lines)
            self.assertGreater(min(px for px, _ in lines), x + 12)
            self.assertGreater(min(py for _, py in lines), y + 12)
            self.assertLess(max(py for _, py in lines), y + height - 160)
        finally:
            status = module.end()
        self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())


if __name__ == '__main__':
    unittest.main()
