#!/usr/bin/env bash
# Builds the Debian package velmara_<version>_amd64.deb from a clean build
# folder (build-package/), without tests and benchmarks, and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/scripts/deps.sh"
rm -rf build-package
launcher=()
# Paths relative to the checkout let the compiler cache serve every fresh build folder.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
# CPack strips the binaries.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMARA_BUILD_TESTS=OFF -DVELMARA_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls "$(pwd)"/build-package/velmara_*_amd64.deb
