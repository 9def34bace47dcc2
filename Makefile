# `make play` runs the game; `make test` builds the sanitizer, release and fuzz configurations, runs
# every test on the sanitizer build, the package test and a short run of every benchmark on the
# release build, and a short run of every fuzz harness; `make fuzz` runs each harness for
# FUZZ_SECONDS.
JOBS ?= $(shell nproc)
FUZZERS := client_stream session_frames server_frames socks_handshake launch_line profile_reader chat_phrases replay_file
FUZZ_SECONDS ?= 60

.PHONY: deps play test build build-asan build-release build-fuzz fuzz screenshots bench deb clean

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

play: build
	./scripts/play.sh build/debug

# Two full builds: the tests run where the sanitizers watch them; the release build is what ships
# and what the benchmarks measure, and its optimiser finds warnings the others do not.
test: build-asan build-release build-fuzz
	ctest --preset asan -j $(JOBS)
	ctest --preset release -j $(JOBS)
	ctest --preset fuzz

# Each harness on a copy of its seed corpus in build/fuzz/corpus/, one after the other; what it
# finds is written to build/fuzz/findings/.
fuzz: build-fuzz
	@mkdir -p build/fuzz/findings
	@for f in $(FUZZERS); do \
	  rm -rf build/fuzz/corpus/$$f && mkdir -p build/fuzz/corpus/$$f && \
	  cp fuzz/corpus/$$f/* build/fuzz/corpus/$$f/ && \
	  echo "== $$f: $(FUZZ_SECONDS) s, log in build/fuzz/$$f.log" && \
	  LSAN_OPTIONS=suppressions=tests/lsan.supp:print_suppressions=0 \
	  nice -n 10 build/fuzz/bin/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix=build/fuzz/findings/$$f- \
	    build/fuzz/corpus/$$f > build/fuzz/$$f.log 2>&1; status=$$?; \
	  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' build/fuzz/$$f.log; \
	  [ $$status -eq 0 ] || { tail -n 40 build/fuzz/$$f.log; exit 1; }; \
	done

# Pictures of the table window in the middle of a game, at 1024 x 768 and 800 x 600: the layout
# set by hand; then the whole screen at 1280 x 1024, 1024 x 768 and 800 x 600 from games in a
# real window system.
screenshots: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS) --target table_screenshots e2e_window_screenshots
	QT_QPA_PLATFORM=offscreen build/debug/bin/table_screenshots docs/screenshots
	build/debug/bin/e2e_window_screenshots docs/screenshots

bench: build-release
	./scripts/bench.sh build/release

# The Debian package build/vantrel_<version>_amd64.deb, from the release build, which `make test`
# packages in its own test (the programs are stripped on the way in).
deb: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target package_contents
	cpack --config build/release/CPackConfig.cmake -B build

clean:
	rm -rf build
