# Thin wrapper around CMake. `make` builds the programs and build/run/; `make run` also starts
# mcalc there; `make test` builds and runs the test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer; `make bench` runs the benchmarks of an optimised build; `make clean`
# removes the build outputs but keeps build/run/, where the user's own files live.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Under an outer `make -jN` the builds join its jobserver (the recipe lines marked + hand it on
# through cmake --build to the generated Makefiles); run alone, they use one job per core.
BUILD_JOBS = $(if $(filter -j%,$(MAKEFLAGS)),,-j $(JOBS))

.PHONY: all run test bench clean

all:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMCALC_TESTS=OFF -DMCALC_BENCH=OFF
	+cmake --build build $(BUILD_JOBS)

run: all
	cd build/run && ../bin/mcalc

# `make install PREFIX=DIR` installs the optimised build under DIR (/usr/local by default);
# DESTDIR=STAGE stages it for a package.
PREFIX ?= /usr/local
.PHONY: install
install: all
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

test:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DMCALC_SANITIZE=ON -DMCALC_BENCH=OFF
	+cmake --build build/test $(BUILD_JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DMCALC_TESTS=OFF -DMCALC_BENCH=ON
	+cmake --build build/bench $(BUILD_JOBS)
	for b in build/bench/bin/bench_*; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

# build/run/ is where mcalc runs: saved matrices, PRINTER.TXT, POLYNOM.CAR, EIGENVAL.UES and any
# other file the user made there stay. The next build writes its data files there again.
# build/exact-libs/ (the static FLINT and Arb, built from their sources once) stays too.
clean:
	find build -mindepth 1 -maxdepth 1 ! -name run ! -name exact-libs -exec rm -rf {} + 2>/dev/null || true
