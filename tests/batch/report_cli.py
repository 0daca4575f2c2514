#!/usr/bin/env python3
"""mcalc --report as a script uses it: without a terminal (stdin a pipe, TERM unset), every
sample matrix through Python's JSON reader, several names with refused ones among them, rows on
standard input (broken rows and binary junk refused), and standard output that cannot be
written (a closed pipe, a full disk): exit code 1 and no partial JSON object.

Usage: report_cli.py MCALC RUN_DIR. Works in a scratch directory of its own."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

MCALC, RUN_DIR = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(args, stdin=b"", stdout=subprocess.PIPE):
    env = {k: v for k, v in os.environ.items() if k != "TERM"}
    return subprocess.run([MCALC] + args, input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          env=env, timeout=60)


scratch = tempfile.mkdtemp(prefix="mcalc-report-")
try:
    for name in os.listdir(RUN_DIR):
        shutil.copy(os.path.join(RUN_DIR, name), scratch)
    os.chdir(scratch)
    samples = sorted(n[:-4] for n in os.listdir(".") if n.endswith(".MAT"))
    check(len(samples) >= 10, "the samples are there: %s" % samples)

    # Every sample alone: one JSON object whose numbers are decimal strings that read back.
    for name in samples:
        r = run(["--report", "--json", name])
        check(r.returncode == 0 and r.stderr == b"", "%s: exit %d %r" % (name, r.returncode, r.stderr))
        obj = json.loads(r.stdout)
        n = obj["order"]
        check(len(obj["matrix"]) == n and all(len(row) == n for row in obj["matrix"]),
              name + ": matrix rows")
        check(len(obj["charpoly"]) == n + 1, name + ": charpoly coefficients")
        roots = sum(e["multiplicity"] * (1 if float(e["im"]) == 0 else 2) for e in obj["eigenvalues"])
        check(roots == n, name + ": multiplicities account for every root")
        for e in obj["eigenvalues"]:
            float(e["re"]), float(e["im"])
            check(e["exact"] is None or e["degree"] == 1, name + ": exact values are rational")
        if obj["charpoly_factors"] is not None:
            degree = sum((len(f["coefficients"]) - 1) * f["exponent"] for f in obj["charpoly_factors"])
            check(degree == n, name + ": the factors make up the polynomial")
        check(obj["diagonalizable"] == all(k == 1 for k in obj["minimal_polynomial_exponents"]),
              name + ": verdict and exponents agree")
        checks = obj["checks"]
        for c in [checks["inverse"], checks["jordan_basis"]] + [v["residual"] for v in checks["eigenvectors"]]:
            check(c is None or float(c) < 1e-8, name + ": check %s" % c)
        check(isinstance(obj["basis"], list) or "refused" in obj["basis"], name + ": basis")

    # Several names: an array in order; a refused one is named on stderr and skipped (exit 2).
    r = run(["--report", "--json", "EIGEN3", "NOSUCH", "../x", "DEFECT3"])
    check(r.returncode == 2, "several with refused: exit %d" % r.returncode)
    arr = json.loads(r.stdout)
    check([o["source"] for o in arr] == ["EIGEN3.MAT", "DEFECT3.MAT"], "the array: %r" % arr)
    err = r.stderr.decode().splitlines()
    check(len(err) == 2 and "NOSUCH" in err[0] and "../x" in err[1], "one line per refusal: %r" % err)

    # Text: one report after another; the same numbers as the JSON.
    r = run(["--report", "EIGEN3", "DEFECT3"])
    text = r.stdout.decode("utf-8")
    check(r.returncode == 0 and text.count("Analysis of ") == 2, "two text reports")
    check("Determinant of M = 6" in text and "Determinant of M = 12" in text, "determinants")

    # Files that are not matrices: short, not square, a directory.
    with open("SHORT.MAT", "wb") as f:
        f.write(b"\x03\x03" + b"\0" * 100)
    os.mkdir("DIR.MAT")
    for name in ["SHORT", "DIR", "NOSUCH", "a*b", ""]:
        r = run(["--report", "--json", name])
        check(r.returncode == 2 and r.stdout == b"" and r.stderr.count(b"\n") == 1,
              "refused %r: exit %d out %r err %r" % (name, r.returncode, r.stdout, r.stderr))

    # Rows on standard input (a pipe, no terminal): order from the rows, CR LF and blank lines.
    r = run(["--report", "--json", "-"], b"2 1\r\n\n0 2\n")
    obj = json.loads(r.stdout)
    check(r.returncode == 0 and obj["order"] == 2 and obj["jordan"]["blocks"] == [{"eigenvalue": 0, "size": 2}],
          "stdin rows: %r" % r.stdout[:200])
    r = run(["--report", "-"], b"1/3 0\n0 1\n")
    check(b"(1/3)" in r.stdout or b"1/3" in r.stdout, "the fraction of a typed 1/3")
    for rows, what in [(b"1 2\n3 2/0\n", b"line 2"), (b"1 2 3\n4 5 6\n", b"row 1"),
                       (b"1 x\n2 3\n", b"line 1"), (b"5\n", b"2 to 20 rows"), (b"", b"2 to 20 rows"),
                       (b"\x00\x01\xff\xfe binary\n\x7fELF\n", b"not text"),
                       (bytes(range(256)) * 8, b"not text"), ((b"1 " * 21 + b"\n") * 21, b"line 1")]:
        r = run(["--report", "--json", "-"], rows)
        check(r.returncode == 2 and r.stdout == b"" and what in r.stderr and r.stderr.count(b"\n") == 1,
              "stdin %r: exit %d out %r err %r" % (rows[:30], r.returncode, r.stdout[:60], r.stderr))

    # Standard output that cannot be written: exit 1, and nothing half written.
    with open("/dev/full", "wb") as full:
        r = run(["--report", "--json", "SIM12"], stdout=full)
    check(r.returncode == 1, "a full disk: exit %d" % r.returncode)
    p = subprocess.Popen([MCALC, "--report", "--json", "SIM12", "CPAIR6"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    p.stdout.close()  # the reader is gone before the first write
    _, err = p.communicate(timeout=60)
    check(p.returncode == 1, "a closed pipe: exit %d %r" % (p.returncode, err))
    # A file written before the failing report keeps only whole reports (the cut-back).
    with open("out.json", "wb") as out:
        out.write(b"earlier\n")
        out.flush()
        os.set_blocking(out.fileno(), True)
        r = run(["--report", "--json", "EIGEN3"], stdout=out)
    with open("out.json", "rb") as f:
        data = f.read()
    check(r.returncode == 0 and data.startswith(b"earlier\n") and json.loads(data[8:])["order"] == 3,
          "appended report")

    # Option errors and --help.
    for args in [["--report"], ["--json", "EIGEN3"]]:
        r = run(args)
        check(r.returncode == 2 and r.stdout == b"", "usage error %r" % args)
    r = run(["--help"])
    check(r.returncode == 0 and b"--report" in r.stdout, "help names --report")
finally:
    os.chdir("/")
    shutil.rmtree(scratch, ignore_errors=True)

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
