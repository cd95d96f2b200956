#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder above it.

The folders depend one way: platform <- pack <- display, settings <- app,
and the Linux module (x11) beside app, on the portable folders only.
framework is a thin layer over Win32 that may use only the platform seams;
res holds resource ids and may be included from anywhere but the core below
it. Portable files (no _win suffix) include no Windows-only header
(*_win.h). Tools, tests and benchmarks sit on top and are not checked.
"""
import pathlib
import re
import sys

ALLOWED = {
    "platform": {"platform"},
    "framework": {"framework", "platform"},
    "pack": {"pack", "platform"},
    "display": {"display", "pack", "platform", "framework", "res"},
    "settings": {"settings", "pack", "platform", "framework", "res"},
    "app": {"app", "display", "settings", "pack", "platform", "framework", "res"},
    # The Linux module: a second front end on the portable core, no Win32.
    "x11": {"x11", "display", "settings", "pack", "platform"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^/"]+)/[^"]+)"', re.M)
WINDOWS_ONLY = re.compile(r"_win\.(h|cpp)$")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for folder, allowed in ALLOWED.items():
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            name = path.relative_to(root)
            for header, target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if target not in allowed:
                    faults.append(f"{name} includes {header}, from a folder above {folder}/")
                if WINDOWS_ONLY.search(header) and not WINDOWS_ONLY.search(path.name):
                    faults.append(f"{name} is portable but includes the Windows-only {header}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
