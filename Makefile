# Mosswick: `make run` builds and starts the program, `make test` builds and runs every test.
BUILD        ?= build
BUILD_ASAN   ?= build-asan
BUILD_FUZZ   ?= build-fuzz
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 30

.PHONY: all deps configure build program run check-levels test test-sanitize fuzz bench bench-jpeg2000 clean

all: build

deps:
	@./tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSSWICK_WERROR=ON

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: no test or benchmark is built before the window shows.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target mosswick

run: program
	./$(BUILD)/mosswick

# Every file includes only headers of the levels it may use (src/README.md).
check-levels:
	@./tools/check-levels.sh

test: check-levels build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DMOSSWICK_SANITIZE=ON -DMOSSWICK_BENCH=OFF -DMOSSWICK_WERROR=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSSWICK_FUZZ=ON -DMOSSWICK_BENCH=OFF -DMOSSWICK_WERROR=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets
	./tools/run-fuzzers.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

bench: build
	./$(BUILD)/mosswick_bench
	./$(BUILD)/mosswick_first_conversion
	./bench/startup/startup.sh $(BUILD)

# JPEG 2000 loads against OpenJPEG's decoder program on two 48-megapixel codestreams (minutes).
bench-jpeg2000: build
	./bench/jpeg2000_vs_opj.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
