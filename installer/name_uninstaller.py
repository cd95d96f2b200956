#!/usr/bin/env python3
"""Names the uninstaller in its own version information. The uninstaller
that makensis writes carries the installer's texts ("... setup",
"Tovik-VERSION-setup.exe"); run by !uninstfinalize on it, this puts the
uninstaller's in their place, each padded with NULs to the old length, so
that no size or offset in the resource changes.
    name_uninstaller.py UNINSTALLER OLD=NEW..."""
import sys


def main():
    path, pairs = sys.argv[1], [arg.split('=', 1) for arg in sys.argv[2:]]
    with open(path, 'rb') as f:
        data = f.read()
    for old, new in pairs:
        before, after = old.encode('utf-16-le'), new.encode('utf-16-le')
        if len(after) > len(before) or data.count(before) != 1:
            sys.exit('name_uninstaller.py: cannot replace %r in %s' % (old, path))
        data = data.replace(before, after + b'\0' * (len(before) - len(after)))
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
