#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder above it.

The folders depend one way: platform <- pack <- material, display <-
settings <- app; the Linux module (x11) sits beside app on the portable
folders only, and the pack tool (tools) on material, pack, settings and
platform. framework is a thin layer
over Win32 that may use only the platform seams; res holds resource ids and
may be included from anywhere but the core below it. Tests, benchmarks and
fuzz targets sit on top and may include anything. Every top-level folder
that holds sources must have a row here, so that a new one is placed on
purpose. Portable files (no _win suffix, outside tests/win) include no
Windows-only header (*_win.h).
"""
import pathlib
import re
import sys

ANY = None  # a top layer: may include every folder
ALLOWED = {
    "platform": {"platform"},
    "framework": {"framework", "platform"},
    "pack": {"pack", "platform"},
    "res": {"res"},
    # Learners' material: word lists, spreadsheets, decks and their pictures
    # made into packs, for the tool, the settings dialog and the Linux module.
    "material": {"material", "pack", "platform"},
    "display": {"display", "pack", "platform", "framework", "res"},
    "settings": {"settings", "material", "pack", "platform", "framework", "res"},
    "app": {"app", "display", "settings", "material", "pack", "platform", "framework", "res"},
    # The Linux module: a second front end on the portable core, no Win32.
    "x11": {"x11", "display", "settings", "material", "pack", "platform"},
    # tovik-pack: the command line and console output of learners' material
    # into packs, and the settings' number rules; its Windows side reaches
    # Win32 through platform.
    "tools": {"tools", "material", "settings", "pack", "platform"},
    "tests": ANY,
    "bench": ANY,
    "fuzz": ANY,
}
SOURCE_SUFFIXES = (".h", ".cpp")
NOT_SOURCES = {"build"}  # build trees hold generated files
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^/"]+)/[^"]+)"', re.M)
WINDOWS_ONLY = re.compile(r"_win\.(h|cpp)$")


def sources(folder: pathlib.Path):
    return sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def windows_only(name: pathlib.PurePath) -> bool:
    return bool(WINDOWS_ONLY.search(name.name)) or name.parts[:2] == ("tests", "win")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for folder in sorted(p for p in root.iterdir() if p.is_dir()):
        if folder.name.startswith(".") or folder.name in NOT_SOURCES or folder.name in ALLOWED:
            continue
        if sources(folder):
            faults.append(f"{folder.name}/ holds sources but has no row in scripts/check-layers.py")
    for folder, allowed in ALLOWED.items():
        for path in sources(root / folder):
            name = path.relative_to(root)
            for header, target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if allowed is not ANY and target not in allowed:
                    faults.append(f"{name} includes {header}, from a folder above {folder}/")
                if WINDOWS_ONLY.search(header) and not windows_only(name):
                    faults.append(f"{name} is portable but includes the Windows-only {header}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
