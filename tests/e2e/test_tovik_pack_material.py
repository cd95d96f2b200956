"""A learner's own material made into packs by tovik-pack.exe under Wine and
shown by a session: a spreadsheet's CSV (semicolons, a byte order mark, CR LF
line ends, a first row of column names) and an Anki export with sound,
cloze, furigana, block tags and pictures. The session draws the texts as the
cards show them and the converted pictures (screenshots under the build's
screenshots folder); and an .apkg with pictures dropped on the tool. And tovik-pack.exe given just a word list, as Explorer
starts it for a file dropped on it, in a console of its own."""
import os
import shutil
import subprocess
import time

from anki_packages import Note, apkg
from harness import (SOURCE_DIR, TOOL, colours, drawn_texts, main_colour, run_tool, screenshot, wait_until, win_path,
                     x_windows, xdotool)
from test_session import SessionCase

DECK = os.path.join(SOURCE_DIR, 'samples', 'anki-deck')
FAST = ('--min-time1', '1', '--min-time2', '1', '--iterations-a', '9', '--iterations-b', '0')

# String #1 of each pair with a picture, the colour in the middle of the
# picture and its size as converted to fit 320 x 240: soleil.jpg, a yellow
# sun; pomme.png, a red apple on a transparent ground, laid on black;
# montagne.gif, a white mountain; photo.jpg, a 4000 x 3000 photo, red at the
# top to blue at the bottom.
PICTURES = {'le soleil': ((255, 255, 85), (320, 240)),
            'la pomme': ((212, 31, 0), (240, 240)),
            'la\u00a0montagne': ((255, 255, 255), (300, 200)),
            'la photo': ((128, 0, 127), (320, 240))}


def near(a, b, tolerance=40):
    return a is not None and all(abs(x - y) <= tolerance for x, y in zip(a, b))


class MaterialUnderWine(SessionCase):
    def tool(self, *args):
        return run_tool(*args, cwd=self.folder.path)

    def session_drawing(self, wanted, timeout=60):
        """Starts a session of words.pac and waits until one of the wanted
        String #1s is drawn; returns the run and that call."""
        self.install(images=())
        run = self.start_session()
        return run, self.wait_string1(run, wanted, timeout)

    def wait_string1(self, run, wanted, timeout=60):
        def first():
            for call in self.drawn(run):
                if call[0] in wanted:
                    return call
            return None
        return wait_until(first, timeout, what='one of %r' % sorted(wanted))

    def test_an_anki_export_with_pictures_becomes_a_clean_pack_and_is_shown(self):
        deck = self.folder.file('deck')
        shutil.copytree(DECK, deck)
        subprocess.run(['convert', '-size', '4000x3000', 'gradient:red-blue',
                        os.path.join(deck, 'collection.media', 'photo.jpg')], check=True)
        with open(os.path.join(deck, 'French.txt'), 'a', encoding='utf-8') as f:
            f.write('Zz9\tBasic\tFrench\t<div>la photo</div><img src="photo.jpg">\tthe photo\tnature\n')
        code, out, err = self.tool('create', win_path(os.path.join(deck, 'French.txt')), '-o', 'words.pac',
                                   '--media', win_path(os.path.join(deck, 'collection.media')), *FAST)
        self.assertEqual((code, err), (0, b''), err)
        self.assertEqual(out, b'Wrote words.pac: 6 pairs and 4 pictures.\n')
        for name in ('soleil.bmp', 'pomme.bmp', 'montagne.bmp', 'photo.bmp'):
            with open(self.folder.file(name), 'rb') as f:
                header = f.read(30)
            self.assertEqual((header[:2], header[28]), (b'BM', 24), name)
        code, out, _ = self.tool('info', 'words.pac')
        self.assertEqual(code, 0, out)
        self.assertNotIn(b'warning', out)

        # Each picture as its pair comes up, above its String #1.
        self.install(images=())
        run = self.start_session()
        left = set(PICTURES)
        while left:
            text, (x, top, _, _), _ = self.wait_string1(run, left, 90)
            colour, (width, height) = PICTURES[text]
            image_top = top - height - 12
            seen = []

            def picture_shown():
                # The picture is drawn just before its string: on the screen once that has come through.
                shot = screenshot('tovik-pack-anki-' + text.split()[-1].replace('\u00a0', '-'))
                seen.append(main_colour(shot, x + width // 2 - 10, image_top + height // 2 - 10, 20, 20))
                return near(seen[-1], colour)
            try:
                wait_until(picture_shown, 5, interval=0.2, what='the picture of %s' % text)
            except AssertionError:
                self.fail('the middle of %s is %r, not near %r' % (text, seen[-1], colour))
            left.discard(text)
        drawn = [c[0] for c in self.drawn(run)]
        for junk in ('[sound:', '{{c1', '<div', '<img', '&nbsp;'):
            self.assertFalse(any(junk in t for t in drawn), (junk, drawn))
        run.stop()

    def test_an_apkg_with_pictures_dropped_on_the_tool_is_shown(self):
        # The newest generation, as Anki 23.10 on exports a deck with pictures.
        colours = {'rouge': (255, 0, 0), 'vert': (0, 255, 0), 'bleu': (0, 0, 255)}
        media = {name + '.png': subprocess.run(['convert', '-size', '200x150', 'xc:' + {'rouge': 'red', 'vert': 'lime',
                                                'bleu': 'blue'}[name], 'png:-'], capture_output=True, check=True).stdout
                 for name in colours}
        notes = [Note('basic', ['<b>%s</b>' % name, 'the colour <img src="%s.png">' % name], 'Couleurs')
                 for name in colours]
        apkg(self.folder.file('Couleurs.apkg'), notes, 'anki21b', media)
        # A file dropped on the program: its only argument, no options.
        code, out, err = self.tool(win_path(self.folder.file('Couleurs.apkg')))
        self.assertEqual((code, err), (0, b''), err)
        self.assertIn(b'Couleurs.pac: 3 pairs and 3 pictures.\n', out)
        self.install(images=(), ini_path=win_path(self.folder.file('Couleurs.pac')))
        run = self.start_session()
        text, (x, top, _, _), _ = self.wait_string1(run, set(colours), 90)

        def middle_of_picture():
            shot = screenshot('tovik-pack-apkg-' + text)
            middle = main_colour(shot, x + 100 - 10, top - 150 - 12 + 75 - 10, 20, 20)
            return middle if near(middle, colours[text]) else None
        wait_until(middle_of_picture, timeout=10, what='the picture of %s in its colour' % text)
        run.stop()

    def test_a_spreadsheet_csv_becomes_a_pack_and_is_shown(self):
        self.folder.write('Vocabulaire.csv', '\ufeffMot;Traduction\r\nle chat;the cat\r\n"la f\u00eate; le bal";'
                                              'the party\r\nl\u2019\u00e9t\u00e9;summer\r\n'.encode('utf-8'))
        code, out, err = self.tool('create', 'Vocabulaire.csv', '-o', 'words.pac', '--header-row', *FAST)
        self.assertEqual((code, err), (0, b''), err)
        self.assertEqual(out, b'Wrote words.pac: 3 pairs.\n')
        run, call = self.session_drawing({'le chat', 'la f\u00eate; le bal', 'l\u2019\u00e9t\u00e9'})
        screenshot('tovik-pack-spreadsheet')
        self.assertNotIn('Mot', [c[0] for c in self.drawn(run)])
        run.stop()

    def test_a_pack_name_the_code_page_cannot_hold_is_made_under_that_name(self):
        self.folder.write('words.txt', 'chat\tcat\n')
        code, out, err = self.tool('create', 'words.txt', '-o', '\u0421\u043b\u043e\u0432\u0430.pac')  # Слова.pac
        self.assertEqual((code, out, err), (0, 'Wrote \u0421\u043b\u043e\u0432\u0430.pac: 1 pair.\n'.encode(), b''))
        self.assertTrue(self.folder.exists('\u0421\u043b\u043e\u0432\u0430.pac'))

    def test_a_word_list_dropped_on_the_tool_waits_for_enter(self):
        shutil.copy(os.path.join(SOURCE_DIR, 'samples', 'english-french.txt'), self.folder.file('Mots.txt'))
        # Explorer starts a console program for a dropped file in a console of its own.
        process = subprocess.Popen(['wine', 'start', '/unix', TOOL, win_path(self.folder.file('Mots.txt'))],
                                   cwd=self.folder.path, env=dict(os.environ, WINEDEBUG='-all'),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: self.folder.exists('Mots.pac'), 30, what='Mots.pac')
            window = wait_until(lambda: xdotool('search', '--name', 'tovik-pack'), 30, what='the console window')[-1]

            def prompt_shown():
                # The tool's lines, its prompt the last, drawn light on the console's dark.
                geometry = [w[3] for w in x_windows() if w[0] == int(window)]
                if not geometry:
                    return False
                x, y, width, height = geometry[0]
                counts = colours(screenshot('tovik-pack-dropped'), x, y, width, height)
                return sum(n for c, n in counts.items() if min(c) >= 150) > 200
            wait_until(prompt_shown, 30, interval=0.3, what='the console to show its prompt')
            self.assertTrue(any(p for p in self.tool_processes()), 'the console closed before Enter')
            xdotool('windowfocus', '--sync', window, timeout=5)
            xdotool('key', 'Return')
            wait_until(lambda: not self.tool_processes(), 20, what='the console to close after Enter')
        finally:
            process.wait(timeout=30)
        code, out, _ = self.tool('info', 'Mots.pac')
        self.assertIn(b'pairCount: 21\n', out)

    @staticmethod
    def tool_processes():
        out = subprocess.run(['pgrep', '-f', 'tovik-pack.exe'], capture_output=True, text=True).stdout
        return out.split()


if __name__ == '__main__':
    import unittest
    unittest.main()
