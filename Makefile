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

# Pictures of the table window in the middle of a game, at 1024 x 768 and 800 x 600: the layout
# set by hand, and a game replayed frame by frame through the dispatcher; then the whole screen
# at 1280 x 1024, 1024 x 768 and 800 x 600 from games in a real window system.
screenshots: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS) --target table_screenshots game_screenshots e2e_window_screenshots
	QT_QPA_PLATFORM=offscreen build/debug/bin/table_screenshots docs/screenshots
	QT_QPA_PLATFORM=offscreen build/debug/bin/game_screenshots docs/screenshots
	build/debug/bin/e2e_window_screenshots docs/screenshots

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./scripts/bench.sh build/release

clean:
	rm -rf build
