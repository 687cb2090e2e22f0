# Set-up, build, run and test in one step each. Both main targets install what is
# missing, configure and build first.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
CHECKS_DIR ?= $(BUILD_DIR)-checks
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

CMAKE_FLAGS ?=

.PHONY: all deps configure build run test sanitize bench bench-nesting-long fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The interactive shell against the local stand-in table server (set up once in
# $(BUILD_DIR)/standin, served while the program runs); pass options with ARGS="...".
# What the set-up and the build print goes to standard error, so that standard output
# holds only the shell's results.
run:
	@$(MAKE) --no-print-directory build >&2
	@bash scripts/runstandin.sh $(BUILD_DIR) $(ARGS)

# The tests, and then the geometry libraries' tests once more in $(CHECKS_DIR), built with
# the invariant checks on (the program itself ships without them).
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600
	cmake -S . -B $(CHECKS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZORV_BUILD_BENCH=OFF $(CMAKE_FLAGS) -DZORV_CHECKS=ON
	cmake --build $(CHECKS_DIR) -j $(JOBS) --target geometry_tests
	ctest --test-dir $(CHECKS_DIR) -L geometry --output-on-failure -j $(JOBS) --timeout 600

# The benchmarks with their peers (installed here, not for the tests); the table of ratios
# comes last and is also written to bench/README.md.
bench:
	@bash scripts/install-deps.sh --bench
	@# A build folder configured before the peers were installed keeps their absence in its
	@# cache: configuring again makes the look-ups run anew.
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	$(MAKE) build
	bash bench/run.sh $(BUILD_DIR)

# The long strip runs of the nesting tracks (albano, shirts and swim at 1200 s each, beside
# libnest2d); their rows are printed, to be copied into bench/README.md by hand.
bench-nesting-long:
	@bash scripts/install-deps.sh --bench
	$(MAKE) build
	bash bench/nesting.sh $(BUILD_DIR) --long

# The libFuzzer targets (clang, ASan and UBSan) in their own build folder, each run for
# FUZZ_SECONDS; then the differential check of the plain geometry against GEOS on new
# seeds for FUZZ_SECONDS, built in $(BUILD_DIR) (a release build, so that its costs
# compare with GEOS's).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 300
fuzz: configure
	@bash scripts/install-deps.sh --fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DZORV_FUZZ=ON -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target base_blobtables_fuzz base_legacytables_fuzz base_tablejson_fuzz base_documentfile_fuzz \
	  vngeo_dxf_fuzz vngeo_geo_fuzz brepkit_step_fuzz backend_scriptvalue_fuzz
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vngeo_differential_check
	bash scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(BUILD_DIR)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer (leak checks
# on) in its own build folder; pass ctest options with ARGS="...".
SANITIZE_DIR ?= build-asan
sanitize: deps
	bash scripts/sanitize.sh $(SANITIZE_DIR) $(JOBS) $(ARGS)

clean:
	rm -rf $(BUILD_DIR) $(CHECKS_DIR)
