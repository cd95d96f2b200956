"""Flash-card packages (.apkg) of the three generations, made here from the
program's published schema with Python's sqlite3 and the zstd command: an
independent maker, so that the tool's reader is checked against the format
and not against itself.

A deck is a list of Note(type, fields, deck, tags, queues): the note type is
'basic', 'reversed' or 'cloze'; queues holds one queue per card (-1
suspended, -2/-3 buried, 0 new), a cloze note's card k being deletion k+1."""
import json
import os
import sqlite3
import subprocess
import tempfile
import zipfile
from dataclasses import dataclass, field

NOTE_TYPES = {
    'basic': (1001, 'Basic', 0, ['Front', 'Back']),
    'reversed': (1002, 'Basic (and reversed card)', 0, ['Front', 'Back']),
    'cloze': (1003, 'Cloze', 1, ['Text', 'Back Extra']),
    'vocab': (1004, 'Vocabulary', 0, ['Word', 'Part of speech', 'Meaning', 'Picture']),
}

SCHEMA_11 = """
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null, scm integer not null,
  ver integer not null, dty integer not null, usn integer not null, ls integer not null, conf text not null,
  models text not null, decks text not null, dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, mod integer not null,
  usn integer not null, tags text not null, flds text not null, sfld integer not null, csum integer not null,
  flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, ord integer not null,
  mod integer not null, usn integer not null, type integer not null, queue integer not null, due integer not null,
  ivl integer not null, factor integer not null, reps integer not null, lapses integer not null,
  left integer not null, odue integer not null, odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null, ease integer not null,
  ivl integer not null, lastIvl integer not null, factor integer not null, time integer not null,
  type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
CREATE INDEX ix_notes_usn on notes (usn);
CREATE INDEX ix_cards_usn on cards (usn);
CREATE INDEX ix_revlog_usn on revlog (usn);
CREATE INDEX ix_cards_nid on cards (nid);
CREATE INDEX ix_cards_sched on cards (did, queue, due);
CREATE INDEX ix_revlog_cid on revlog (cid);
CREATE INDEX ix_notes_csum on notes (csum);
"""

# The newer schema's tables beside col (whose models and decks are then empty).
SCHEMA_18 = """
CREATE TABLE notetypes (id integer NOT NULL PRIMARY KEY, name text NOT NULL, mtime_secs integer NOT NULL,
  usn integer NOT NULL, config blob NOT NULL);
CREATE UNIQUE INDEX idx_notetypes_name ON notetypes (name);
CREATE TABLE fields (ntid integer NOT NULL, ord integer NOT NULL, name text NOT NULL, config blob NOT NULL,
  PRIMARY KEY (ntid, ord)) without rowid;
CREATE TABLE templates (ntid integer NOT NULL, ord integer NOT NULL, name text NOT NULL,
  mtime_secs integer NOT NULL, usn integer NOT NULL, config blob NOT NULL, PRIMARY KEY (ntid, ord)) without rowid;
CREATE TABLE decks (id integer PRIMARY KEY NOT NULL, name text NOT NULL COLLATE unicase,
  mtime_secs integer NOT NULL, usn integer NOT NULL, common blob NOT NULL, kind blob NOT NULL);
CREATE UNIQUE INDEX idx_decks_name ON decks (name);
CREATE TABLE tags (tag text NOT NULL PRIMARY KEY COLLATE unicase, usn integer NOT NULL,
  collapsed boolean NOT NULL, config blob NULL) without rowid;
CREATE TABLE config (KEY text NOT NULL PRIMARY KEY, usn integer NOT NULL, mtime_secs integer NOT NULL,
  val blob NOT NULL) without rowid;
"""


@dataclass
class Note:
    type: str
    fields: list
    deck: str = 'Default'
    tags: list = field(default_factory=list)
    queues: list = None  # one per card; None: every card new
    # One per card: (type, queue, due, ivl, lapses, mod), as the cards table
    # keeps them; None: every card new, in the queue queues gives.
    schedule: list = None


def varint(n):
    out = b''
    while True:
        b = n & 0x7F
        n >>= 7
        out += bytes([b | (0x80 if n else 0)])
        if not n:
            return out


def proto_field(number, value):
    """A protobuf field: an int as a varint, bytes or str length-delimited."""
    if isinstance(value, int):
        return varint(number << 3) + varint(value)
    data = value.encode() if isinstance(value, str) else value
    return varint((number << 3) | 2) + varint(len(data)) + data


def zstd(data):
    return subprocess.run(['zstd', '-q', '-c', '-19'], input=data, capture_output=True, check=True).stdout


def cards_of(note):
    """(ord, (type, queue, due, ivl, lapses, mod)) of each card of a note."""
    if note.type == 'cloze':
        import re
        numbers = sorted({int(n) for n in re.findall(r'\{\{c(\d+)::', note.fields[0])})
        ords = [n - 1 for n in numbers]
    elif note.type == 'reversed':
        ords = [0, 1]
    else:
        ords = [0]
    queues = note.queues or [0] * len(ords)
    facts = note.schedule or [(0, queue, 0, 0, 0, 0) for queue in queues]
    return list(zip(ords, facts))


def collection(path, notes, schema, created=0):
    """Writes a collection database of the notes; schema 11 or 18; created:
    its crt, from which its cards' day numbers count."""
    decks = {'Default': 1}
    for note in notes:
        for level in range(1, len(note.deck.split('::')) + 1):
            decks.setdefault('::'.join(note.deck.split('::')[:level]), 1000 + len(decks))
    db = sqlite3.connect(path)
    db.executescript(SCHEMA_11)
    if schema == 18:
        db.create_collation('unicase', lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
        db.executescript(SCHEMA_18)
        models_json, decks_json = '', ''
        for key, (mid, name, kind, fields) in NOTE_TYPES.items():
            db.execute('INSERT INTO notetypes VALUES (?, ?, 0, 0, ?)',
                       (mid, name, proto_field(1, kind) + proto_field(3, 'css')))
            for ord_, fname in enumerate(fields):
                db.execute('INSERT INTO fields VALUES (?, ?, ?, ?)', (mid, ord_, fname, b''))
            db.execute('INSERT INTO templates VALUES (?, 0, ?, 0, 0, ?)', (mid, 'Card 1', b''))
        for name, did in decks.items():
            db.execute('INSERT INTO decks VALUES (?, ?, 0, 0, ?, ?)', (did, name.replace('::', '\x1f'), b'', b''))
    else:
        models_json = json.dumps({str(mid): {
            'id': mid, 'name': name, 'type': kind, 'mod': 0, 'usn': 0, 'sortf': 0, 'did': 1, 'tmpls': [],
            'flds': [{'name': f, 'ord': k, 'sticky': False, 'rtl': False, 'font': 'Arial', 'size': 20}
                     for k, f in enumerate(fields)],
            'css': '', 'latexPre': '', 'latexPost': '', 'req': []} for mid, name, kind, fields in NOTE_TYPES.values()})
        decks_json = json.dumps({str(did): {'id': did, 'name': name, 'mod': 0, 'usn': 0, 'dyn': 0, 'desc': '',
                                            'conf': 1, 'collapsed': False} for name, did in decks.items()})
    db.execute('INSERT INTO col VALUES (1, ?, 0, 0, ?, 0, 0, 0, ?, ?, ?, ?, ?)',
               (created, schema, '{}', models_json, decks_json, '{}', '{}'))
    card_id = 1
    for n, note in enumerate(notes, start=1):
        mid = NOTE_TYPES[note.type][0]
        flds = '\x1f'.join(note.fields)
        tags = (' ' + ' '.join(note.tags) + ' ') if note.tags else ''
        db.execute('INSERT INTO notes VALUES (?, ?, ?, 0, 0, ?, ?, ?, 0, 0, "")',
                   (1_600_000_000_000 + n, 'g%d' % n, mid, tags, flds, note.fields[0]))
        for ord_, (type_, queue, due, ivl, lapses, mod) in cards_of(note):
            db.execute('INSERT INTO cards VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 0, 0, ?, 0, 0, 0, 0, "")',
                       (card_id, 1_600_000_000_000 + n, decks[note.deck], ord_, mod, type_, queue, due, ivl, lapses))
            card_id += 1
    db.commit()
    db.close()


def database_bytes(notes, schema, created=0):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'c.db')
        collection(path, notes, schema, created)
        with open(path, 'rb') as f:
            return f.read()


STUB = [Note('basic', ['Please update to the latest Anki version, then import the .colpkg/.apkg file again.', ''])]


def apkg(path, notes, generation, media=None, created=0):
    """Writes an .apkg: generation 'anki2', 'anki21' or 'anki21b'; media maps
    names to bytes; created: the collection's crt."""
    media = media or {}
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        if generation == 'anki21b':
            z.writestr('collection.anki2', database_bytes(STUB, 11))
            z.writestr('collection.anki21b', zstd(database_bytes(notes, 18, created)), zipfile.ZIP_STORED)
            z.writestr('meta', proto_field(1, 3), zipfile.ZIP_STORED)
            entries = b''.join(proto_field(1, proto_field(1, name) + proto_field(2, len(data)) +
                                           proto_field(3, b'\0' * 20)) for name, data in media.items())
            z.writestr('media', zstd(entries), zipfile.ZIP_STORED)
            for k, data in enumerate(media.values()):
                z.writestr(str(k), zstd(data), zipfile.ZIP_STORED)
        else:
            z.writestr('collection.' + generation, database_bytes(notes, 11 if generation == 'anki2' else 11, created))
            z.writestr('media', json.dumps({str(k): name for k, name in enumerate(media)}))
            for k, data in enumerate(media.values()):
                z.writestr(str(k), data)
