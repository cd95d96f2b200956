"""tovik-pack on spreadsheet workbooks read directly: an .xlsx with the XML
Excel writes and an .ods with the XML LibreOffice Calc writes, put together
here with zipfile; in both builds (tovik-pack.exe under Wine, and the native
tovik-pack when it is built), which must make the same pack. What the pack
holds is read back with dump."""
import os
import shutil
import tempfile
import unittest
import zipfile

import test_tovik_pack_packages as packages

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
RELATIONS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'

# Rows of a learner's sheet: a header row, words in several scripts, a cell
# with a line break, an empty row (which a workbook does not even hold), a
# picture named in column C.
ROWS = [['English', 'Français', 'Picture'], ['the cat', 'le chat', 'chat.png'], ['the sun', 'le soleil'], [],
        ['two lines', 'deux\nlignes'], ['Greek', 'ελληνικά'], ['the tree', '木 (き)']]
PAIRS = [['the cat', 'le chat', 'chat.bmp'], ['the sun', 'le soleil', ''], ['two lines', 'deux\nlignes', ''],
         ['Greek', 'ελληνικά', ''], ['the tree', '木 (き)', '']]


def escaped(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def xlsx(path, sheets, shared_strings=None):
    """sheets: [(name, rows)]; every text a shared string, as Excel keeps them
    (in shared_strings' place when given)."""
    strings, index = [], {}
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', DECLARATION + '<Types xmlns="http://schemas.openxmlformats.org/package/'
                   '2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr('_rels/.rels', DECLARATION + '<Relationships xmlns="http://schemas.openxmlformats.org/package/'
                   '2006/relationships"><Relationship Id="rId1" Type="' + RELATIONS + '/officeDocument" '
                   'Target="xl/workbook.xml"/></Relationships>')
        book, rels = [], []
        for k, (name, rows) in enumerate(sheets, 1):
            book.append('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (escaped(name), k, k))
            rels.append('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>'
                        % (k, RELATIONS, k))
            xml_rows = []
            for r, row in enumerate(rows, 1):
                if not row:
                    continue
                cells = []
                for c, text in enumerate(row):
                    if text not in index:
                        index[text] = len(strings)
                        strings.append(text)
                    cells.append('<c r="%s%d" s="1" t="s"><v>%d</v></c>' % ('ABC'[c], r, index[text]))
                xml_rows.append('<row r="%d" spans="1:%d" x14ac:dyDescent="0.25">%s</row>'
                                % (r, len(row), ''.join(cells)))
            z.writestr('xl/worksheets/sheet%d.xml' % k,
                       DECLARATION + '<worksheet xmlns="%s" xmlns:r="%s" xmlns:x14ac="http://schemas.microsoft.com/'
                       'office/spreadsheetml/2009/9/ac"><dimension ref="A1:C%d"/><sheetViews><sheetView '
                       'workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData>%s'
                       '</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" '
                       'footer="0.3"/></worksheet>' % (MAIN, RELATIONS, len(rows), ''.join(xml_rows)))
        rels.append('<Relationship Id="rId99" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % RELATIONS)
        z.writestr('xl/workbook.xml', DECLARATION + '<workbook xmlns="%s" xmlns:r="%s"><fileVersion appName="xl"/>'
                   '<bookViews><workbookView xWindow="0" yWindow="0"/></bookViews><sheets>%s</sheets></workbook>'
                   % (MAIN, RELATIONS, ''.join(book)))
        z.writestr('xl/_rels/workbook.xml.rels', DECLARATION + '<Relationships xmlns="http://schemas.openxmlformats'
                   '.org/package/2006/relationships">%s</Relationships>' % ''.join(rels))
        z.writestr('xl/sharedStrings.xml', shared_strings or DECLARATION + '<sst xmlns="%s" count="%d" '
                   'uniqueCount="%d">%s</sst>' % (MAIN, len(strings), len(strings), ''.join(
                       '<si><t xml:space="preserve">%s</t></si>' % escaped(s) for s in strings)))


def ods(path, sheets):
    """sheets: [(name, rows)], as Calc writes them: a line break as two
    paragraphs, empty rows repeated to the sheet's end."""
    tables = []
    for name, rows in sheets:
        xml_rows = []
        for row in rows:
            cells = ''.join('<table:table-cell office:value-type="string" calcext:value-type="string">%s'
                            '</table:table-cell>' % ''.join('<text:p>%s</text:p>' % escaped(p) for p in text.split('\n'))
                            for text in row)
            xml_rows.append('<table:table-row table:style-name="ro1">%s<table:table-cell table:number-columns-'
                            'repeated="1021"/></table:table-row>' % cells)
        xml_rows.append('<table:table-row table:style-name="ro1" table:number-rows-repeated="1048569"><table:table-'
                        'cell table:number-columns-repeated="1024"/></table:table-row>')
        tables.append('<table:table table:name="%s" table:style-name="ta1"><table:table-column table:style-name="co1" '
                      'table:number-columns-repeated="1024" table:default-cell-style-name="Default"/>%s</table:table>'
                      % (escaped(name), ''.join(xml_rows)))
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet', zipfile.ZIP_STORED)
        z.writestr('content.xml', '<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content xmlns:office='
                   '"urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:'
                   'xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:calcext="urn:'
                   'org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3"><office:'
                   'body><office:spreadsheet><table:calculation-settings table:automatic-find-labels="false"/>%s'
                   '<table:named-expressions/></office:spreadsheet></office:body></office:document-content>'
                   % ''.join(tables), zipfile.ZIP_DEFLATED)
        z.writestr('META-INF/manifest.xml', '<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest xmlns:'
                   'manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3"/>',
                   zipfile.ZIP_DEFLATED)


class WorkbooksInBothBuilds(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='tovik-pack-workbooks-')
        with open(os.path.join(self.dir, 'chat.png'), 'wb') as f:
            f.write(packages.png())

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def pairs_and_labels(self, run, pack):
        code, out, err = run('dump', pack, cwd=self.dir)
        self.assertEqual(code, 0, err)
        labels = [line for line in out.decode('utf-8').split('\n') if line.startswith('#label')]
        return packages.PackagesInBothBuilds.pairs(self, run, pack), labels

    def test_a_sheet_gives_the_pairs_a_csv_of_it_gives(self):
        other = [['a', 'b']]
        for make, file in ((xlsx, 'Vocabulary.xlsx'), (ods, 'Vocabulary.ods')):
            make(os.path.join(self.dir, file), [('Words', ROWS), ('Week 2', other)])
            dumps = []
            for name, run in packages.RUNNERS:
                with self.subTest(file=file, build=name):
                    code, out, err = run('create', file, '-o', 'out.pac', cwd=self.dir)
                    self.assertEqual(code, 0, err)
                    self.assertIn(b'the first row ("English", "Fran\xc3\xa7ais") names the columns', err)
                    pairs, labels = self.pairs_and_labels(run, 'out.pac')
                    self.assertEqual(pairs, PAIRS)
                    self.assertEqual(labels, ['#label1:English', '#label2:Français'])
                    with open(os.path.join(self.dir, 'out.pac'), 'rb') as f:
                        dumps.append(f.read())
                    code, out, err = run('create', file, '--sheet', 'week 2', '-o', 'week.pac', cwd=self.dir)
                    self.assertEqual(code, 0, err)
                    self.assertEqual(self.pairs_and_labels(run, 'week.pac')[0], [['a', 'b', '']])
                    code, out, err = run('create', file, '--sheet', 'Week 3', '-o', 'x.pac', cwd=self.dir)
                    self.assertEqual(code, 2)
                    self.assertIn(b'has no sheet named "Week 3"; its sheets are "Words", "Week 2"', err)
            self.assertEqual(len(set(dumps)), 1, 'both builds make the same pack of ' + file)

    def test_hostile_workbooks_are_refused_with_their_message(self):
        laughs = ('<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa">' +
                  ''.join('<!ENTITY %s "%s">' % (chr(98 + k), ('&%s;' % chr(97 + k)) * 10) for k in range(8)) +
                  ']><sst xmlns="%s"><si><t>&i;</t></si></sst>' % MAIN)
        xlsx(os.path.join(self.dir, 'l.xlsx'), [('Words', [['a', 'b']])], laughs)
        bomb = os.path.join(self.dir, 'bomb.ods')
        with zipfile.ZipFile(bomb, 'w', zipfile.ZIP_DEFLATED) as z:
            z.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet', zipfile.ZIP_STORED)
            with z.open('content.xml', 'w') as entry:  # 300 MB of blanks, a MB at a time
                entry.write(b'<office:document-content>')
                for _ in range(300):
                    entry.write(b' ' * (1 << 20))
                entry.write(b'</office:document-content>')
        cases = [('l.xlsx', b'is refused: it declares a document type'),
                 ('bomb.ods', b'is refused: its content.xml unpacks to more than 256 MB (a zip bomb?)')]
        for file, message in cases:
            for name, run in packages.RUNNERS:
                with self.subTest(file=file, build=name):
                    code, out, err = run('create', file, '-o', 'x.pac', cwd=self.dir, timeout=120)
                    self.assertEqual((code, out), (2, b''))
                    self.assertIn(message, err)
                    self.assertFalse(os.path.exists(os.path.join(self.dir, 'x.pac')))


if __name__ == '__main__':
    unittest.main()
