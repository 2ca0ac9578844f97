#!/usr/bin/env python3
"""Checks that every folder of the code includes and calls only its own folder and the floors below it.

The floors are listed, lowest first, in scripts/floors.txt.  Every `#include "folder/..."` of
the code folders and of their tests (tests/<folder>/, which may also include tests/support/)
is compared with the floor of the including file; an include of a higher floor is printed as
    file:line: includes <path> from higher floor <folder>

With --objects, the compiled objects of the library are read as well (their symbol tables, by
nm): every symbol an object uses without defining it, and that an object of a higher floor
defines, is a call that climbs at link time even when every include keeps to the floors (a
member declared below and defined above).  It is printed as
    object: uses <symbol, demangled> defined in <folder>/ (<defining object>)
The objects' folders come from their paths in the build folder, which mirror those of their
sources (<folder of the CMakeLists.txt>/CMakeFiles/<target>.dir/<path from there>).  Objects of
folders that are no floor (generated sources) are passed over.

Any finding makes the check exit with 1.
Usage: check_layers.py [root of the tree] [--objects LIST... --build DIR] [--nm NM]
  LIST: a file naming object files, one a line (as file(GENERATE) writes TARGET_OBJECTS);
  DIR: the build folder they lie in.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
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


def check_includes(root, level, floors):
    """Prints every include that points to a higher floor; answers the number of them."""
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
    else:
        print(f'{checked} includes checked, none points to a higher floor')
    return problems


# Symbol kinds of nm that define a symbol for other objects.  Weak definitions (W, V: inline
# functions, template instances, vtables of classes without key function) are emitted by every
# object that uses them, so they bind no object to another; local ones (lower case) are unseen.
STRONG_DEFINITIONS = set('TDBRGSCu')


def object_name(path, build):
    """The object's path as its source's path in the tree, e.g. mesh/base_mesh.cpp.o: the build
    mirrors the folder of each CMakeLists.txt and puts a target's objects below
    CMakeFiles/<target>.dir/ there, by their sources' paths from that folder."""
    parts = os.path.relpath(os.path.abspath(path), build).split(os.sep)
    for k in range(len(parts) - 2, -1, -1):
        if parts[k] == 'CMakeFiles' and parts[k + 1].endswith('.dir'):
            return '/'.join(parts[:k] + parts[k + 2:])
    return None


def read_symbols(nm, objects):
    """{object: (defined strongly, undefined)}, nm run on batches of objects side by side."""
    table = {path: (set(), set()) for path in objects}
    batch = 40
    chunks = [objects[k:k + batch] for k in range(0, len(objects), batch)]
    run = lambda chunk: subprocess.run([nm, '-A', '-P'] + chunk, check=True, capture_output=True,
                                       text=True).stdout
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        outputs = list(pool.map(run, chunks))
    for out in outputs:
        for line in out.splitlines():
            # "<object>: <symbol> <kind> [<value> <size>]"; object paths hold no ": ".
            head, sep, rest = line.partition(': ')
            fields = rest.split()
            if not sep or len(fields) < 2 or head not in table:
                continue
            name, kind = fields[0], fields[1]
            defined, undefined = table[head]
            if kind == 'U':
                undefined.add(name)
            elif kind in STRONG_DEFINITIONS:
                defined.add(name)
    return table


def demangled(names):
    """The readable forms of the symbols, by c++filt when there is one."""
    names = list(names)
    tool = shutil.which('c++filt')
    if not tool or not names:
        return {name: name for name in names}
    out = subprocess.run([tool], input='\n'.join(names) + '\n', check=True, capture_output=True,
                         text=True).stdout.splitlines()
    return dict(zip(names, out)) if len(out) == len(names) else {name: name for name in names}


def check_objects(level, lists, build, nm):
    """Prints every symbol an object uses from an object of a higher floor; answers their number."""
    objects = []
    for listing in lists:
        with open(listing, encoding='utf-8') as f:
            objects += [line.strip() for line in f if line.strip()]
    missing = [path for path in objects if not os.path.isfile(path)]
    if not objects or missing:
        print('the objects of the library are not built: ' +
              (', '.join(missing[:5]) + (' ...' if len(missing) > 5 else '') if missing
               else 'the object lists name none'))
        return 1
    floor_of = {}
    for path in objects:
        name = object_name(path, build)
        folder = name.split('/', 1)[0] if name else None
        if folder in level:
            floor_of[path] = (folder, name)
    if not floor_of:
        print('no object of the lists lies in a folder of scripts/floors.txt')
        return 1
    table = read_symbols(nm, sorted(floor_of))
    definers = {}
    for path, (defined, _) in table.items():
        for symbol in defined:
            definers.setdefault(symbol, []).append(path)
    findings = []
    references = 0
    for path in sorted(table):
        folder, name = floor_of[path]
        for symbol in sorted(table[path][1]):
            owners = definers.get(symbol)
            if not owners:
                continue  # a library outside the checked objects
            references += 1
            higher = [o for o in owners if level[floor_of[o][0]] > level[folder]]
            if higher:
                findings.append((name, symbol, floor_of[higher[0]][0], floor_of[higher[0]][1]))
    readable = demangled({symbol for _, symbol, _, _ in findings})
    for name, symbol, folder, owner in findings:
        print(f'{name}: uses {readable[symbol]} defined in {folder}/ ({owner})')
    if findings:
        print(f'{len(findings)} of {references} references between {len(table)} objects '
              'climb to a higher floor')
    else:
        print(f'{references} references between {len(table)} objects checked, '
              'none climbs to a higher floor')
    return len(findings)


def main():
    parser = argparse.ArgumentParser(description='Checks the floors of scripts/floors.txt.')
    parser.add_argument('root', nargs='?',
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    parser.add_argument('--objects', action='append', default=[],
                        help='a file naming compiled objects of the library, one a line')
    parser.add_argument('--build', help='the build folder of the objects (with --objects)')
    parser.add_argument('--nm', default='nm', help='the nm program that reads the objects')
    args = parser.parse_args()
    if args.objects and not args.build:
        parser.error('--objects needs --build, the build folder the objects lie in')
    root = os.path.abspath(args.root)
    level, floors = read_floors(root)
    missing = [name for name in floors if not os.path.isdir(os.path.join(root, name))]
    if missing:
        print('scripts/floors.txt names missing folders: ' + ', '.join(missing))
        return 1
    problems = check_includes(root, level, floors)
    if args.objects:
        problems += check_objects(level, args.objects, os.path.abspath(args.build), args.nm)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
