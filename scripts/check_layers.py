#!/usr/bin/env python3
"""Checks that every folder of the code includes only its own folder and the floors below it.

The floors are listed, lowest first, in scripts/floors.txt.  Every `#include "folder/..."` of
the code folders and of their tests (tests/<folder>/, which may also include tests/support/)
is compared with the floor of the including file; an include of a higher floor is printed as
    file:line: includes <path> from higher floor <folder>
and the check exits with 1.  Usage: check_layers.py [root of the tree]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inl')


def read_floors(root):
    floors = []
    with open(os.path.join(root, 'scripts', 'floors.txt'), encoding='utf-8') as f:
        for line in f:
            name = line.split('#', 1)[0].strip()
            if name:
                floors.append(name)
    return {name: level for level, name in enumerate(floors)}, floors


def included_folder(path, including_dir, root):
    """The top folder an include names, relative to the tree (None when outside the floors)."""
    parts = path.split('/')
    if parts[0] == 'tests' and len(parts) > 1:
        return parts[1], True
    if parts[0] == '..':
        target = os.path.normpath(os.path.join(including_dir, path))
        rel = os.path.relpath(target, root).split(os.sep)
        if rel[0] == 'tests' and len(rel) > 1:
            return rel[1], True
        return rel[0], False
    if len(parts) == 1:
        return None, False  # a file beside the including one
    return parts[0], False


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..'))
    level, floors = read_floors(root)
    missing = [name for name in floors if not os.path.isdir(os.path.join(root, name))]
    if missing:
        print('scripts/floors.txt names missing folders: ' + ', '.join(missing))
        return 1
    problems = 0
    checked = 0
    scan = [(name, name) for name in floors]
    scan += [(name, os.path.join('tests', name)) for name in floors
             if os.path.isdir(os.path.join(root, 'tests', name))]
    for floor, top in scan:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for filename in sorted(filenames):
                if not filename.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(dirpath, filename)
                rel = os.path.relpath(full, root)
                with open(full, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        checked += 1
                        path = match.group(1)
                        folder, in_tests = included_folder(path, dirpath, root)
                        if folder is None:
                            continue
                        if in_tests and folder == 'support':
                            continue
                        if folder not in level:
                            if os.path.isdir(os.path.join(root, folder)):
                                print(f'{rel}:{number}: includes {path} from {folder}, '
                                      'which is no floor of scripts/floors.txt')
                                problems += 1
                            continue  # a system or generated header
                        if level[folder] > level[floor]:
                            print(f'{rel}:{number}: includes {path} from higher floor {folder}')
                            problems += 1
    if problems:
        print(f'{problems} of {checked} includes point to a higher floor')
        return 1
    print(f'{checked} includes checked, none points to a higher floor')
    return 0


if __name__ == '__main__':
    sys.exit(main())
