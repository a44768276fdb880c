# The two commands a newcomer needs: `make run` and `make test`.
# Each installs the Debian packages it needs, configures and builds first.
.PHONY: all deps build run test test-asan test-tsan test-windows bench format format-check clean

JOBS    ?= $(shell nproc)
GEN     := -G Ninja
MOVIE   ?=
CTEST   := ctest --output-on-failure -j $(JOBS)

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	@bash scripts/run.sh build "$(MOVIE)"

test: build
	cd build && $(CTEST)

# AddressSanitizer + UndefinedBehaviorSanitizer on every test, then
# ThreadSanitizer on the threaded components. The sanitizer options and the
# suppression files (scripts/*.supp) come with each test (cmake/OrxTesting.cmake).
test-asan: deps
	cmake -S . -B build-asan $(GEN) -DCMAKE_BUILD_TYPE=Debug "-DORX_SANITIZE=address;undefined"
	cmake --build build-asan -j $(JOBS)
	cd build-asan && $(CTEST)
	$(MAKE) test-tsan

test-tsan: deps
	cmake -S . -B build-tsan $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORX_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS) --target threaded_tests
	cd build-tsan && $(CTEST) -L threaded

# pcmsink and the machine id's hardware texts on the real Windows API:
# i686 compiled and linked (exports checked), x86_64 tested under wine64.
test-windows:
	@bash scripts/install-deps.sh --windows
	JOBS=$(JOBS) bash scripts/test-windows.sh

bench: deps
	cmake -S . -B build-release $(GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build-release -j $(JOBS)
	bash bench/run-all.sh build-release

# Every tracked C++ file as the repository's .clang-format lays it out:
# format-check only reports (and fails), format rewrites the files.
CXX_FILES = git ls-files -z '*.cpp' '*.cc' '*.h' '*.hpp'

format-check: deps
	$(CXX_FILES) | xargs -0 clang-format --dry-run -Werror

format: deps
	$(CXX_FILES) | xargs -0 clang-format -i

clean:
	rm -rf build build-asan build-tsan build-release build-win32 build-win64
