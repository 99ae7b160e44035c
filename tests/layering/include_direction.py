#!/usr/bin/env python3
"""Checks that game modules include only modules below them.

The modules and what each may use come from cmake/game_modules.txt (the same table the link
lines are made from). Fails, naming file and line, when a game folder includes a game folder that
is not below it, when two game folders include each other, when the table itself has a loop or
names an unknown module, or when platform/ includes game code.

    include_direction.py SOURCE_DIR
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/')


def read_table(path):
    deps, order = {}, []
    with open(path) as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if ':' not in line:
                sys.exit(f"{path}:{n}: expected 'module: modules below it'")
            name, below = line.split(':', 1)
            name = name.strip()
            deps[name] = below.split()
            order.append(name)
    return deps, order


def closure(deps, path):
    problems, below = [], {}

    def walk(m, stack):
        if m in below:
            return below[m]
        if m in stack:
            problems.append(f"{path}: the modules loop: {' -> '.join(stack[stack.index(m):] + [m])}")
            return set()
        out = set()
        for d in deps.get(m, []):
            if d not in deps:
                problems.append(f"{path}: {m} uses {d}, which is not a module of the table")
                continue
            out |= {d} | walk(d, stack + [m])
        below[m] = out
        return out

    for m in deps:
        walk(m, [])
    return below, problems


def sources(root):
    for dirpath, _, files in os.walk(root):
        for f in sorted(files):
            if f.endswith(('.h', '.hpp', '.cpp', '.c')):
                yield os.path.join(dirpath, f)


def includes(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        for n, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield n, m.group(1), line.strip()


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
    table = os.path.join(src, 'cmake', 'game_modules.txt')
    deps, order = read_table(table)
    below, problems = closure(deps, table)
    uses = {}
    for mod in order:
        folder = os.path.join(src, mod)
        if not os.path.isdir(folder):
            continue
        for path in sources(folder):
            rel = os.path.relpath(path, src)
            for n, target, text in includes(path):
                if target == mod or target not in deps:
                    continue
                uses.setdefault((mod, target), f"{rel}:{n}")
                if target not in below[mod]:
                    problems.append(f"{rel}:{n}: {text}: {target}/ is not below {mod}/ "
                                    f"({mod} may use: {' '.join(sorted(below[mod])) or 'the platform only'})")
    for (a, b), where in sorted(uses.items()):
        if a < b and (b, a) in uses:
            problems.append(f"{a}/ and {b}/ include each other ({where} and {uses[(b, a)]})")
    for path in sources(os.path.join(src, 'platform')):
        for n, target, text in includes(path):
            if target in deps:
                problems.append(f"{os.path.relpath(path, src)}:{n}: {text}: platform/ never includes game code")
    if problems:
        print("include direction check failed:")
        for p in problems:
            print("  " + p)
        return 1
    print(f"include direction: {len(uses)} module uses, all downward")
    return 0


if __name__ == '__main__':
    sys.exit(main())
