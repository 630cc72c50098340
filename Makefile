# The two user commands: `make play` and `make check`. Everything else here
# serves them and CI (.ci/run).

BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
TSAN_BUILD  ?= build-tsan
WERROR      ?= OFF
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 5
PLAY_DIR    ?= $(if $(XDG_DATA_HOME),$(XDG_DATA_HOME),$(HOME)/.local/share)/vantor

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_WERROR=$(WERROR)

.PHONY: play check build deps-play deps-check deps-ci asan-check tsan-check fuzz-run fuzz-corpus format format-check clean

play: deps-play
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	mkdir -p "$(PLAY_DIR)"
	cd "$(PLAY_DIR)" && V6DATA="$(abspath $(BUILD))/data" "$(abspath $(BUILD))/vantor"

check: deps-check build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

deps-play:
	tools/install-deps.sh play
deps-check:
	tools/install-deps.sh check
deps-ci:
	tools/install-deps.sh ci

# The unit and system tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own.
asan-check: deps-check
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DVANTOR_SANITIZE=ON -DVANTOR_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The mixer's and the sound streams' tests under ThreadSanitizer: the SDL
# audio thread (on SDL's dummy driver) against the main thread. Only their
# own binary is built.
tsan-check: deps-check
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_FLAGS) -DVANTOR_TSAN=ON -DVANTOR_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target vantor_sound_tsan_tests
	SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  $(TSAN_BUILD)/src/vantor_sound_tsan_tests

# Every libFuzzer target for a few seconds each, starting from its seeds in
# fuzz/corpus/<target>/ (tools/make-fuzz-corpus writes them); what a run finds
# goes to a directory of the build, never into the seeds. Any sanitizer report
# fails the run. Each target's line gives the coverage it reached.
fuzz-run: deps-ci
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DVANTOR_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@passed=0; failed=0; logs="$(abspath $(FUZZ_BUILD))/logs"; rm -rf "$$logs"; mkdir -p "$$logs"; \
	for target in $(FUZZ_BUILD)/fuzz/*_fuzz; do \
	  [ -x "$$target" ] || continue; \
	  name=$$(basename $$target); seeds="$(CURDIR)/fuzz/corpus/$$name"; \
	  if [ ! -d "$$seeds" ]; then \
	    echo "fuzz $$name: FAILED, no seeds in fuzz/corpus/$$name"; failed=$$((failed + 1)); continue; \
	  fi; \
	  mkdir -p "$$logs/$$name.found"; \
	  if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$$target" -max_total_time=$(FUZZ_SECONDS) \
	       "$$logs/$$name.found" "$$seeds" > "$$logs/$$name.log" 2>&1; then \
	    echo "fuzz $$name: ok, $$(grep -o 'cov: [0-9]*' "$$logs/$$name.log" | tail -n 1)"; \
	    passed=$$((passed + 1)); \
	  else \
	    tail -n 40 "$$logs/$$name.log"; echo "fuzz $$name: FAILED"; failed=$$((failed + 1)); \
	  fi; \
	done; \
	echo "fuzz: $$passed passed, $$failed failed"; \
	test $$failed -eq 0

# Writes the fuzz targets' seeds again from the build (after a format
# changed).
fuzz-corpus: build
	tools/make-fuzz-corpus $(BUILD)

FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.hpp' 2>/dev/null)

format:
	clang-format -i $(FORMAT_SOURCES)
format-check: deps-ci
	clang-format --dry-run -Werror $(FORMAT_SOURCES)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
