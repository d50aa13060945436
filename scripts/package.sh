#!/usr/bin/env bash
# Builds the Debian package of a terminal: corvelian-host_<version>_amd64.deb
# with the host, the module, a desktop entry and icon (packaging/). The demo
# database is built into the host; scripts/demo-server.sh comes along under
# /usr/share/corvelian-host. Prints the package's path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/setup.sh"
cv_install_packages

build="${CV_PACKAGE_BUILD_DIR:-$root/build-package}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCV_BUILD_TESTS=OFF -DCV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target corvelian-host CVDoctorMedicationApply
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/corvelian-host_*_amd64.deb
