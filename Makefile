# `make play` runs the game; `make test` builds and runs every test (debug and sanitizer builds).
JOBS ?= $(shell nproc)

.PHONY: deps play test build build-asan screenshots bench clean

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

play: build
	./scripts/play.sh build/debug

test: build build-asan
	ctest --preset debug -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./scripts/bench.sh build/release

clean:
	rm -rf build
