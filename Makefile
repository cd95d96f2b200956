# Entry points: `make build`, `make test` (every test), `make run` (a session
# of the sample pack under Wine), `make bench` (benchmarks), `make dist` (the
# Windows zip and installer in dist/), `make fuzz` (the open-ended fuzzing
# run, which adds what it finds to fuzz/corpus/), `make deb` (the Debian
# package dist/tovik_VERSION_amd64.deb), `make install` (the X11 module,
# tovik-pack and the shared files, stripped, built in build/install without
# the tests; DESTDIR and PREFIX honoured). PREFIX is /usr because the daemons look only there: XScreenSaver
# runs modules from /usr/libexec/xscreensaver and its settings read
# /usr/share/xscreensaver/config, MATE reads /usr/share/applications/screensavers.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ROOT := $(CURDIR)
PREFIX ?= /usr

.PHONY: build native windows test run bench dist deb fuzz deps install clean

build: native windows

native:
	cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/native -j $(JOBS)

windows:
	cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build build/windows -j $(JOBS)

deps:
	./scripts/install-deps.sh

test:
	./scripts/test.sh

run: deps build
	./scripts/run.sh

bench: deps
	./scripts/bench.sh

dist: deps
	./scripts/dist.sh

fuzz: deps
	./scripts/fuzz.sh

deb:
	./scripts/deb.sh

install:
	cmake -S . -B build/install -DCMAKE_BUILD_TYPE=Release -DTOVIK_TESTS=OFF
	cmake --build build/install -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install build/install --prefix "$(PREFIX)" --strip

clean:
	rm -rf build dist
