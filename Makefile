# Quick entry points: `make run` builds the component, ddhost and ddsim, registers the component,
# writes its dump, and talks to the simulated device over HART-IP; `make test` builds everything
# and runs the tests. Missing Debian packages are installed first, for each only what it needs.

BUILD_DIR := build
REGISTRY := $(CURDIR)/$(BUILD_DIR)/registry.txt
# Building and running the component, ddhost (with serve's HTTP server and JSON, HART-IP's TLS)
# and ddsim; the fleet's store (SQLite, PostgreSQL's client library; OpenSSL also for the datasets'
# hashes).
RUN_PACKAGES := g++ make cmake pkg-config libcpp-httplib-dev nlohmann-json3-dev libqrencode-dev libsqlite3-dev libpq-dev \
	libssl-dev
# The tests and benchmarks besides: chromium for serve's browser tests (e2e/, driven by node and
# their npm packages), poppler-utils to read report's PDF back, tshark to decode what ddhost and
# ddsim exchange (dumpcap captures it), postgresql for the fleet's tests on a private cluster.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev chromium poppler-utils tshark postgresql
PACKAGES := $(RUN_PACKAGES) $(TEST_PACKAGES)
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)

# Installs those of the Debian packages $(1) that are missing.
install-missing = missing=""; \
	for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		echo "installing:$$missing"; \
		$(SUDO) apt-get update && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

.PHONY: deps run-deps build run-build run test serve fleet-demo release clang

run-deps:
	@$(call install-missing,$(RUN_PACKAGES))

deps:
	@$(call install-missing,$(PACKAGES))
	@if [ ! -d e2e/node_modules ]; then \
		command -v npm >/dev/null || { $(SUDO) apt-get update && $(SUDO) apt-get install -y --no-install-recommends nodejs npm; }; \
		echo "installing the browser tests' packages (npm ci in e2e/)"; \
		cd e2e && npm ci --no-audit --no-fund; \
	fi

# Every target, tests included.
build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBX_WERROR=ON -DQBX_TESTS=ON
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The component, ddhost and ddsim only. A new build folder is configured without the tests (their
# packages may be missing); one that make test configured keeps them.
run-build: run-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBX_WERROR=ON \
		$(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DQBX_TESTS=OFF)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target ddhost ddsim

run: run-build
	QBX_REGISTRY=$(REGISTRY) $(BUILD_DIR)/ddhost register
	QBX_REGISTRY=$(REGISTRY) $(BUILD_DIR)/ddhost dump > $(BUILD_DIR)/dump.json
	@echo "dump of every item written to $(BUILD_DIR)/dump.json"
	@if command -v python3 >/dev/null; then python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); \
		print("  " + ", ".join(str(len(d[k])) + " " + k for k in ("variables", "commands", "menus", "methods", \
		"refreshRelations", "unitRelations", "arrays", "collections", "diagnostics")))' $(BUILD_DIR)/dump.json; fi
	@# The simulated device on a free loopback port (its first line names it): an upload, a write
	@# through the post-edit method of z_distance (command 145) and a read back; then it stops.
	@log=$(BUILD_DIR)/ddsim.log; $(BUILD_DIR)/ddsim --port 0 > $$log & sim=$$!; \
	trap 'kill $$sim 2>/dev/null; wait $$sim 2>/dev/null' EXIT; \
	port=""; for i in $$(seq 100); do \
		if [ "$$(wc -l < $$log)" -ge 1 ]; then \
			port=$$(sed -n '1s/^ddsim listening on 127\.0\.0\.1:\([0-9][0-9]*\)$$/\1/p' $$log); break; \
		fi; \
		kill -0 $$sim 2>/dev/null || break; sleep 0.1; \
	done; \
	if [ -z "$$port" ]; then echo "ddsim did not start: $$(head -n 3 $$log)" >&2; exit 1; fi; \
	for command in "upload" "write z_distance 4.25" "read z_distance"; do \
		echo "QBX_REGISTRY=$(REGISTRY) $(BUILD_DIR)/ddhost --device hart-ip://127.0.0.1:$$port $$command"; \
		QBX_REGISTRY=$(REGISTRY) $(BUILD_DIR)/ddhost --device hart-ip://127.0.0.1:$$port $$command || exit 1; \
	done

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

# The builds that packagers and other compilers make, kept free of warnings: configure and build
# only, each in its own folder (the tests run in the main build).
release: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQBX_WERROR=ON -DQBX_TESTS=OFF
	cmake --build build-release -j$(JOBS)

clang: reliability-deps
	cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DQBX_WERROR=ON -DQBX_TESTS=OFF
	cmake --build build-clang -j$(JOBS)

# The browser host on http://127.0.0.1:$(SERVE_PORT)/ until Ctrl-C; `make serve SERVE_ARGS="--lang de"`.
SERVE_PORT := 8080
serve: run-build
	QBX_REGISTRY=$(REGISTRY) $(BUILD_DIR)/ddhost register
	QBX_REGISTRY=$(REGISTRY) $(BUILD_DIR)/ddhost serve --port $(SERVE_PORT) $(SERVE_ARGS)

# A fleet of ddsim devices (HART-IP and a loop) watched by one worker on the default SQLite store
# for FLEET_SECONDS; then the devices it found (README, "Fleet").
FLEET_SECONDS := 20
fleet-demo: run-build
	scripts/fleet-demo.sh $(BUILD_DIR) $(FLEET_SECONDS)

# The installed tree and the Debian package (README, "Installing"): `make package` writes the .deb
# into build/; `make package-check` installs into a temporary prefix, builds the example host
# against it with find_package and with pkg-config, and builds, checks and smoke-tests the package.
# help2man writes the manual pages, dpkg-shlibdeps (dpkg-dev) and file find the package's dependencies.
PACKAGE_PACKAGES := help2man dpkg-dev file binutils

.PHONY: package-deps package package-check

package-deps: deps
	@$(call install-missing,$(PACKAGE_PACKAGES))

# Configured again after package-deps, so that the build finds help2man.
package: build package-deps
	cmake -S . -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target package

package-check: build package-deps
	cmake -S . -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j$(JOBS)
	scripts/package-check.sh $(BUILD_DIR)

# Benchmarks and the measured figures (docs/performance.md), built in their own folder.
BENCH_DIR := build-bench
PERF_PACKAGES := valgrind binutils python3

.PHONY: bench bench-build perf-deps perf perf-share perf-dispatch perf-alloc perf-size perf-upload

perf-deps:
	@$(call install-missing,$(PERF_PACKAGES))

bench-build: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBX_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(JOBS) --target benchmarks ddhost

# `make bench BENCH_ARGS=--benchmark_filter=FullLoad` passes options to Google Benchmark.
bench: bench-build
	$(BENCH_DIR)/benchmarks $(BENCH_ARGS)

perf-share: bench-build perf-deps
	python3 scripts/perf-share.py --build $(BENCH_DIR)

perf-dispatch: bench-build perf-deps
	python3 scripts/perf-dispatch.py --build $(BENCH_DIR)

perf-alloc: bench-build perf-deps
	python3 scripts/perf-allocations.py --build $(BENCH_DIR)

perf-size: bench-build perf-deps
	sh scripts/perf-size.sh $(BENCH_DIR)

perf: perf-share perf-dispatch perf-alloc perf-size

# A full upload against the line's floor, over HART-IP and on the loop with ddsim --line 1200
# (scripts/perf-upload.py); in the main build, about a minute.
perf-upload: run-build
	@$(call install-missing,python3)
	python3 scripts/perf-upload.py --build $(BUILD_DIR)

# Reliability (docs/reliability.md): sanitizer builds, fuzzing and valgrind, each in its own folder.
RELIABILITY_PACKAGES := clang libclang-rt-14-dev valgrind
FUZZ_SECONDS := 60

.PHONY: reliability-deps sanitize fuzz leak-check

reliability-deps: deps
	@$(call install-missing,$(RELIABILITY_PACKAGES))

# Every test under AddressSanitizer + UndefinedBehaviorSanitizer, the thread test under ThreadSanitizer.
sanitize: deps
	JOBS=$(JOBS) scripts/sanitize.sh all

# `make fuzz FUZZ_SECONDS=20` for a shorter run.
fuzz: reliability-deps
	JOBS=$(JOBS) scripts/fuzz.sh $(FUZZ_SECONDS)

leak-check: build reliability-deps
	scripts/leak-check.sh $(BUILD_DIR)
