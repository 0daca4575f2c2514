#!/usr/bin/env python3
"""Eigenvalues of the same matrices by mcalc and by numpy's eigvals (float64), in one run.

Draws 16 random integer 20 x 20 matrices (cells -2..2, as the generator draws them at order
20) and 16 with one-decimal cells (-9.9..9.9), writes them for bench_eigenvalues
(MCALC_BENCH_MATRICES), runs it, then times numpy.linalg.eigvals on the same matrices on one
thread, cycling through them like the benchmark. Prints both medians and their ratio.

    python3 bench/numpy_eigvals.py [build/bench/bin/bench_eigenvalues]

numpy is optional: without it the script says so and exits 0. Debian's python3-numpy
installs it for /usr/bin/python3.
"""
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"  # one core, like the benchmark

try:
    import numpy
except ImportError:
    print("numpy is not installed for %s: skipping the comparison "
          "(apt-get install python3-numpy, then run it with /usr/bin/python3)" % sys.executable)
    sys.exit(0)

ORDER = 20
COUNT = 16
ROUNDS = 3


def integer_matrix(rng):
    # Magnitudes 0..2 with a random sign, as the generator draws them from order 10 on.
    return [[(-v if rng.randrange(2) and v else v) for v in (rng.randrange(3) for _ in range(ORDER))]
            for _ in range(ORDER)]


def decimal_matrix(rng):
    return [["%.1f" % (rng.randint(-99, 99) / 10) for _ in range(ORDER)] for _ in range(ORDER)]


def mcalc_medians(bench, path):
    out = subprocess.run([bench, "--benchmark_filter=^file/",
                          "--benchmark_repetitions=%d" % ROUNDS,
                          "--benchmark_report_aggregates_only=true"],
                         env=dict(os.environ, MCALC_BENCH_MATRICES=path),
                         check=True, capture_output=True, text=True).stdout
    medians = {}
    for line in out.splitlines():
        m = re.match(r"file/(\w+)_median\s+([\d.]+) us", line)
        if m:
            medians[m.group(1)] = float(m.group(2))
    return medians


def numpy_median(matrices):
    arrays = [numpy.array(m, dtype=numpy.float64) for m in matrices]
    for a in arrays:
        numpy.linalg.eigvals(a)  # warm up
    rounds = []
    for _ in range(ROUNDS):
        calls = 0
        start = time.perf_counter()
        while time.perf_counter() - start < 0.5:
            numpy.linalg.eigvals(arrays[calls % len(arrays)])
            calls += 1
        rounds.append((time.perf_counter() - start) / calls * 1e6)
    return statistics.median(rounds)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "build", "bench", "bin", "bench_eigenvalues")
    rng = random.Random(2027)
    groups = {"integer20": [integer_matrix(rng) for _ in range(COUNT)],
              "decimal20": [decimal_matrix(rng) for _ in range(COUNT)]}
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "matrices.txt")
        with open(path, "w") as f:
            for name, matrices in groups.items():
                for m in matrices:
                    f.write("%s %d\n" % (name, ORDER))
                    for row in m:
                        f.write(" ".join(str(c) for c in row) + "\n")
        mcalc = mcalc_medians(bench, path)
    print("%-10s %12s %12s %8s" % ("matrices", "mcalc us", "numpy us", "ratio"))
    for name, matrices in groups.items():
        ours = mcalc.get(name, float("nan"))
        theirs = numpy_median(matrices)
        print("%-10s %12.1f %12.1f %8.2f" % (name, ours, theirs, ours / theirs))


if __name__ == "__main__":
    main()
