# make run   - install what is missing, build, start the program
# make test  - install what is missing, build, run every test (plus the Qt-free tests under ASan/UBSan)
# make package - the Debian package build/smo-studio_VERSION_ARCH.deb
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMO_WERROR=ON

.PHONY: all deps build run test test-main test-asan package bench fuzz format clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/app/smo-studio

test: test-main test-asan

test-main: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSMO_WERROR=ON -DSMO_SANITIZE=ON -DSMO_GUI=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

package: build
	cd $(BUILD) && cpack

bench: build
	./$(BUILD)/bench/smo-bench

format:
	find src tests bench examples -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
