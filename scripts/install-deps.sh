#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need; with --bench also the
# peers that the benchmarks run beside the program. Idempotent: packages already present
# are skipped. Everything comes from the Debian archive, except the npm readers of the 3-D
# exports (tests/viewers/package-lock.json pins their integrity hashes) and the npm peer
# of the packing benchmark (bench/package-lock.json).
# Usage: scripts/install-deps.sh [--bench | --fuzz]
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 5 and meta-objects without moc
  qtbase5-dev qtdeclarative5-dev libqt5svg5-dev libqt5sql5-odbc libqt5sql5-sqlite
  qttools5-dev qttools5-dev-tools verdigris
  # libraries
  libboost-all-dev libspdlog-dev libfmt-dev libcereal-dev nlohmann-json3-dev libdraco-dev zlib1g-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev
  libocct-data-exchange-dev libtbb-dev occt-misc
  # Open CASCADE's visualization target names fontconfig in its link interface, and its
  # -dev package is only a recommendation of the kit's packages
  libfontconfig-dev
  libreadline-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev curl
  # GEOS's C API, beside which the differential check of the plain geometry runs
  libgeos-dev
  # outside references of the tests (run by /usr/bin/python3, see cmake/ZorvPython.cmake)
  python3 python3-shapely python3-ezdxf python3-networkx python3-numpy
  # draco's command-line decoder reads the compressed meshes back; node runs the glTF
  # validator and three's JSON loader (tests/viewers)
  draco nodejs
  # readers of the drawings and documents: SVG (librsvg), PDF (poppler, qpdf), barcodes
  # (zbar), PNG pixels (PIL), and fontTools, which also writes the barcode font at build time
  librsvg2-bin poppler-utils qpdf zbar-tools python3-pil python3-fonttools
  # the XML form of stored solids, read back by xmllint
  libxml2-utils
  # the table server stand-in's certificates (and the TLS tests' own); ISRG Root X1
  openssl ca-certificates
  # the ODBC path of the scripts' SQL object: the driver manager, SQLite's driver as the
  # tests' stand-in for SQL Server, and the real SQL Server driver for its connect failure
  unixodbc odbcinst libsqliteodbc tdsodbc
)

# Benchmark peers (make bench): the command-line timer, the HTTP load generator, the
# servers and engines the program is compared with, and the 2-D geometry peers.
bench_packages=(
  hyperfine wrk nginx nodejs python3-shapely libcgal-dev libeigen3-dev python3-pyclipper
  libnest2d-dev libpolyclipping-dev libnlopt-cxx-dev
)

# libFuzzer targets (make fuzz, the CMake option ZORV_FUZZ): clang and its runtimes.
fuzz_packages=(
  clang libclang-rt-14-dev
)

case "${1:-}" in
  "") ;;
  --bench) packages+=("${bench_packages[@]}") ;;
  --fuzz) packages+=("${fuzz_packages[@]}") ;;
  *) echo "usage: $0 [--bench | --fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

root_dir="$(cd "$(dirname "$0")/.." && pwd)"

# Installs the npm packages of a folder for Debian's nodejs unless the named package is
# there at the given version. npm ci installs exactly what the folder's package-lock.json
# names and refuses a package whose hash differs from the one pinned there.
npm_folder() {
  local dir="$1" package="$2" version="$3"
  # Debian's npm, unless the installed nodejs brings its own.
  if ! command -v npm > /dev/null; then
    $SUDO apt-get install -y -q --no-install-recommends npm
  fi
  if ! grep -qs "\"version\": \"$version\"" "$dir/node_modules/$package/package.json"; then
    (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts)
  fi
}

# The readers of the 3-D exports that the tests run in node: the Khronos glTF validator
# (Apache-2.0) and three (MIT), into tests/viewers/node_modules.
npm_folder "$root_dir/tests/viewers" gltf-validator 2.0.0-dev.3.10
npm_folder "$root_dir/tests/viewers" three 0.98.0

# The 3-D packing peer (npm, MIT) goes into bench/node_modules.
if [ "${1:-}" = "--bench" ]; then
  npm_folder "$root_dir/bench" binpackingjs 4.1.0
fi
