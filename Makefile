# ZMT Drive Studio: the two everyday commands are `make run` and `make test`.
# Both install missing Debian packages first (scripts/install-deps.sh).

BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run sanitize asan tsan fuzz bench clean format

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@MAKELEVEL= cmake --build build -j $(JOBS)

test: build
	@ctest --test-dir build --output-on-failure -j $(JOBS)

# The program's own lines only: the build's output goes to build/build.log.
run: configure
	@scripts/build-quietly.sh $(JOBS)
	@scripts/run.sh

# AddressSanitizer + UndefinedBehaviorSanitizer over every test,
# ThreadSanitizer over the tests that start threads (label "threads").
sanitize: asan tsan

asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZMT_SANITIZE=address $(CMAKE_FLAGS) >/dev/null
	@MAKELEVEL= cmake --build build-asan -j $(JOBS)
	@ASAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=64 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
		ctest --test-dir build-asan --output-on-failure -j $(JOBS)

tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DZMT_SANITIZE=thread $(CMAKE_FLAGS) >/dev/null
	@MAKELEVEL= cmake --build build-tsan -j $(JOBS)
	@ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L threads

# Short libFuzzer run of every fuzz target (clang), FUZZ_SECONDS each.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DZMT_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@MAKELEVEL= cmake --build build-fuzz -j $(JOBS)
	@scripts/run-fuzz.sh build-fuzz/bin $(FUZZ_SECONDS)

bench: build
	@scripts/run-bench.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build build-asan build-tsan build-fuzz
