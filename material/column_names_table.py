#!/usr/bin/env python3
"""Writes the table of language names that tells a spreadsheet's row of
column names from a pair: the names of every language with a two-letter
ISO 639 code, in English and in every language iso-codes translates them
into (Debian's iso-codes: its JSON lists and its gettext catalogues), and
the languages' ISO 639 codes.

The table holds only what the matcher needs: a 32-bit FNV-1a hash of each
name as the matcher folds it (letters in lower case, Arabic alef forms as one
letter), also without its accents where it is written in Latin, Greek or
Cyrillic ("turkce" for "türkçe"), and the letters the folding changes. A
second file holds a sample of the names as written, for the tests.

  column_names_table.py ISO_CODES_DIR LOCALE_DIR TABLE.h SAMPLES.h
"""
import glob
import gettext
import json
import os
import re
import sys
import unicodedata

# Folded alike besides the letters' cases: the ways Arabic writes alef with
# or without a hamza or madda ("الإسبانية", "الأسبانية"), and the Turkish
# capital I with a dot, which lower-cases to i and a combining dot.
SPECIAL_FOLDS = {0x0622: 0x0627, 0x0623: 0x0627, 0x0625: 0x0627, 0x0130: ord("i")}

# The languages and locales whose names the tests try, as written.
SAMPLE_LANGUAGES = ["en", "es", "fr", "de", "it", "pt", "ja", "zh", "ru", "ar", "ko", "tr", "pl", "nl", "el", "sv",
                    "uk", "hi", "he", "vi"]
SAMPLE_LOCALES = ["tr", "pl", "nl", "el", "sv", "uk", "ru", "ko", "ar", "ja", "zh_CN", "zh_TW", "de", "fr", "es", "it",
                  "pt_BR", "hi", "vi", "fa", "he", "th", "ka", "fi", "hu", "cs", "id"]


def fold_char(c):
    code = ord(c)
    if code in SPECIAL_FOLDS:
        return chr(SPECIAL_FOLDS[code])
    lower = c.lower()
    return lower if len(lower) == 1 else c


def folded(name):
    return "".join(fold_char(c) for c in " ".join(name.split()))


def without_accents(name):
    """The name without combining marks, for names in Latin, Greek and
    Cyrillic letters only (elsewhere the marks are vowels and the like)."""
    if any(ord(c) >= 0x530 for c in name):
        return name
    decomposed = unicodedata.normalize("NFD", name)
    return unicodedata.normalize("NFC", "".join(c for c in decomposed if not unicodedata.combining(c)))


def fnv1a(text):
    h = 0x811C9DC5
    for b in text.encode("utf-8"):
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


def names_in(text):
    """The names a catalogue's entry gives: "Spanish; Castilian" is two,
    "Greek, Modern (1453-)" is "Greek, Modern" and "Greek"."""
    out = []
    for part in text.split(";"):
        part = re.sub(r"\s*[(（][^)）]*[)）]", "", part).strip()
        if not part:
            continue
        out.append(part)
        for sep in (",", "،", "，"):
            if sep in part:
                out.append(part.split(sep)[0].strip())
    return [n for n in out if n]


def load(iso_dir, locale_dir):
    """{code: set of names as written} and {locale: {code: [names]}}."""
    languages = {}  # alpha_2 -> (codes, msgids)
    for standard, key in (("iso_639-2", "639-2"), ("iso_639-3", "639-3")):
        with open(os.path.join(iso_dir, standard + ".json"), encoding="utf-8") as f:
            for entry in json.load(f)[key]:
                if "alpha_2" not in entry:
                    continue
                codes, msgids = languages.setdefault(entry["alpha_2"], (set(), {}))
                codes.update(entry[k] for k in ("alpha_2", "alpha_3", "bibliographic") if k in entry)
                ids = msgids.setdefault(standard, [])
                ids.extend(entry[k] for k in ("name", "inverted_name", "common_name")
                           if k in entry and entry[k] not in ids)
    written = {code: set() for code in languages}
    by_locale = {}
    for code, (_, msgids) in languages.items():
        for ids in msgids.values():
            for msgid in ids:
                written[code].update(names_in(msgid))
    catalogues = sorted(glob.glob(os.path.join(locale_dir, "*", "LC_MESSAGES", "iso_639-[23].mo")))
    if not catalogues:
        sys.exit("column_names_table.py: no iso_639 catalogues in " + locale_dir + " (install iso-codes)")
    for path in catalogues:
        locale = path.split(os.sep)[-3]
        standard = os.path.basename(path)[:-3]
        with open(path, "rb") as f:
            catalogue = gettext.GNUTranslations(f)
        for code, (_, msgids) in languages.items():
            for msgid in msgids.get(standard, ()):
                translated = catalogue.gettext(msgid)
                if translated == msgid:
                    continue
                names = names_in(translated)
                written[code].update(names)
                by_locale.setdefault(locale, {}).setdefault(code, []).extend(names)
    codes = set()
    for code, (all_codes, _) in languages.items():
        codes.update(all_codes)
    return written, codes, by_locale


def c_string(text):
    return '"' + "".join(c if c.isprintable() and c not in '"\\' else "\\u%04X" % ord(c) if ord(c) < 0x10000
                         else "\\U%08X" % ord(c) for c in text) + '"'


def main():
    iso_dir, locale_dir, table_path, samples_path = sys.argv[1:5]
    written, codes, by_locale = load(iso_dir, locale_dir)
    keys = set()
    for names in written.values():
        for name in names:
            keys.add(folded(name))
            keys.add(folded(without_accents(name)))
    keys.discard("")
    letters = set("".join(keys))
    folds = {}
    for code in range(0x110000):
        if 0xD800 <= code < 0xE000:
            continue
        c = chr(code)
        f = fold_char(c)
        if f != c and (f in letters or code in SPECIAL_FOLDS):
            folds[code] = ord(f)
    name_hashes = sorted({fnv1a(k) for k in keys})
    code_hashes = sorted({fnv1a(c.lower()) for c in codes})

    def hashes(values):
        return "\n".join("    " + ", ".join("0x%08Xu" % v for v in values[i:i + 8]) + ","
                         for i in range(0, len(values), 8))

    with open(table_path, "w", encoding="utf-8") as f:
        f.write("// Made at build time by material/column_names_table.py from iso-codes.\n")
        f.write("// %d language names (%d folded forms, %d distinct hashes), %d ISO 639 codes, %d folded letters:\n"
                % (sum(len(v) for v in written.values()), len(keys), len(name_hashes), len(code_hashes), len(folds)))
        f.write("// %d bytes of tables.\n" % (4 * (len(name_hashes) + len(code_hashes)) + 8 * len(folds)))
        f.write("#pragma once\n#include <cstdint>\n\n")
        f.write("inline constexpr char32_t kFoldedLetters[][2] = {\n")
        for code, to in sorted(folds.items()):
            f.write("    {0x%04X, 0x%04X},\n" % (code, to))
        f.write("};\n\ninline constexpr std::uint32_t kLanguageNameHashes[] = {\n" + hashes(name_hashes) + "\n};\n")
        f.write("\ninline constexpr std::uint32_t kLanguageCodeHashes[] = {\n" + hashes(code_hashes) + "\n};\n")

    with open(samples_path, "w", encoding="utf-8") as f:
        f.write("// Made at build time by material/column_names_table.py from iso-codes: language\n")
        f.write("// names as each locale writes them, and the ISO 639 codes, for the tests.\n#pragma once\n\n")
        f.write("struct LanguageNameSample {\n  const char* locale;\n  const char* code;\n  const char* name;\n"
                "  const char* capitals;  // the name in capitals, where they fold back to it\n};\n\n")
        f.write("inline constexpr LanguageNameSample kLanguageNameSamples[] = {\n")
        for locale in SAMPLE_LOCALES:
            for code in SAMPLE_LANGUAGES:
                for name in by_locale.get(locale, {}).get(code, [])[:1]:
                    capitals = name.upper() if folded(name.upper()) == folded(name) else name
                    f.write("    {%s, %s, %s, %s},\n" % (c_string(locale), c_string(code), c_string(name),
                                                      c_string(capitals)))
        f.write("};\n\ninline constexpr const char* kLanguageCodeSamples[] = {\n")
        for code in sorted(c for c in codes if len(c) == 2):
            f.write("    %s,\n" % c_string(code))
        f.write("};\n")


if __name__ == "__main__":
    main()
