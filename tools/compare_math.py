#!/usr/bin/env python3
"""Compares what the Linux and the Windows builds computed (tools/compare-windows).

compare_math.py LINUX WINDOWS
    two outputs of math_compare: counts, by function, the results that
    differ and by how many units in the last place.
compare_math.py --run NAME LINUX_DIR WINDOWS_DIR LINUX_CALLS WINDOWS_CALLS
    one directory whose runs differ: the first differing console and output
    records, and the calls of the run whose results differ.
"""
import decimal
import struct
import sys
from collections import Counter, defaultdict
from fractions import Fraction


def ordered(bits):
    # Doubles as integers in the order of their values, for ULP distances.
    return bits if bits < 1 << 63 else (1 << 63) - bits


def ulps(a, b):
    return abs(ordered(int(a, 16)) - ordered(int(b, 16)))


def value(h):
    return struct.unpack("<d", struct.pack("<Q", int(h, 16)))[0]


def exact(name, args):
    """The true value, worked to 60 digits apart from either C library, for
    the functions where Python's decimal module can: sqrt and pow."""
    decimal.getcontext().prec = 60
    d = [decimal.Decimal(Fraction(value(a)).numerator) / decimal.Decimal(Fraction(value(a)).denominator)
         for a in args]
    if name == "sqrt":
        return d[0].sqrt()
    if name == "pow" and d[0] > 0:
        return (d[1] * d[0].ln()).exp()
    return None


def nearer(name, args, linux, windows):
    """Which result is nearer the true value: "linux", "windows" or "?"."""
    truth = exact(name, args)
    if truth is None:
        return "?"
    el = abs(decimal.Decimal(value(linux)) - truth)
    ew = abs(decimal.Decimal(value(windows)) - truth)
    return "linux" if el < ew else "windows" if ew < el else "?"


def differing_calls(linux, windows):
    with open(linux) as f, open(windows) as g:
        left, right = f.read().splitlines(), g.read().splitlines()
    if len(left) != len(right):
        sys.exit(f"{linux} and {windows} differ in length")
    calls = Counter()
    found = defaultdict(list)
    for a, b in zip(left, right):
        fa, fb = a.split(), b.split()
        if fa[:-1] != fb[:-1]:
            sys.exit(f"arguments differ: {a} / {b}")
        calls[fa[0]] += 1
        if fa[-1] != fb[-1]:
            found[fa[0]].append((fa[1:-1], fa[-1], fb[-1]))
    return calls, found


def functions(linux, windows):
    calls, found = differing_calls(linux, windows)
    for name in sorted(calls):
        diffs = found.get(name, [])
        by = Counter(ulps(l, w) for _, l, w in diffs)
        spread = ", ".join(f"{k} ulp: {v}" for k, v in sorted(by.items()))
        print(f"{name:6} {calls[name]} calls, {len(diffs)} differ" + (f" ({spread})" if diffs else ""))
        right = Counter(nearer(name, a, l, w) for a, l, w in diffs)
        if diffs and "?" not in right:
            print(f"       nearer the true value: linux {right['linux']}, windows {right['windows']}")


def first_difference(a, b):
    la, lb = a.split(b"\r\n"), b.split(b"\r\n")
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return i + 1, x.decode("latin-1"), y.decode("latin-1")
    return min(len(la), len(lb)), "(end)", "(end)"


def run(name, linux_dir, windows_dir, linux_calls, windows_calls):
    print(f"-- {name}")
    for what, suffix in (("console", ".console"), ("CMPLXAMP.TXT", "/CMPLXAMP.TXT")):
        try:
            a = open(f"{linux_dir}/{name}{suffix}", "rb").read()
            b = open(f"{windows_dir}/{name}{suffix}", "rb").read()
        except FileNotFoundError as e:
            print(f"   {what}: {e}")
            continue
        if a == b:
            continue
        count = sum(1 for x, y in zip(a.split(b"\r\n"), b.split(b"\r\n")) if x != y)
        line, x, y = first_difference(a, b)
        print(f"   {what}: {count} records differ; first at record {line}:")
        print(f"     linux:   {x}")
        print(f"     windows: {y}")
    calls, found = differing_calls(linux_calls, windows_calls)
    for fn in sorted(found):
        print(f"   {fn}: {len(found[fn])} of {calls[fn]} calls differ, e.g.")
        for args, l, w in found[fn][:3]:
            shown = ", ".join(repr(value(a)) for a in args)
            print(f"     {fn}({shown}) = {value(l)!r} (linux) / {value(w)!r} (windows), {ulps(l, w)} ulp")


if __name__ == "__main__":
    if len(sys.argv) == 3:
        functions(sys.argv[1], sys.argv[2])
    elif len(sys.argv) == 7 and sys.argv[1] == "--run":
        run(*sys.argv[2:])
    else:
        sys.exit(__doc__)
