#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Sourced by test.sh and run.sh; safe to run again (quick when all is there).
set -euo pipefail

CV_PACKAGES=(
  build-essential cmake ninja-build pkg-config g++-multilib
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc libgl-dev
  libsqlite3-dev libpugixml-dev unixodbc unixodbc-dev odbc-postgresql libsqliteodbc tdsodbc
  postgresql
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei libxml2-utils poppler-utils
  xvfb openbox ccache jq debootstrap
)

cv_missing_packages() {
  local missing=()
  for p in "${CV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

cv_install_packages() {
  local missing
  missing="$(cv_missing_packages)"
  if [[ -n "${missing// /}" ]]; then
    echo "Installing: $missing"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
  fi
}

# Starts a private X display (Xvfb) with a window manager (openbox), for the
# window tests that must see focus, activation and modal windows as on a desk,
# and exports DISPLAY. cv_stop_display ends both.
cv_start_display() {
  local number_file ready
  number_file="$(mktemp)"
  ready="$(mktemp -u)"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  CV_XVFB_PID=$!
  for _ in $(seq 100); do
    [[ -s "$number_file" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$number_file" ]]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$number_file")"
  rm -f "$number_file"
  openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
  CV_WM_PID=$!
  for _ in $(seq 100); do
    [[ -e "$ready" ]] && break
    sleep 0.1
  done
  if [[ ! -e "$ready" ]]; then
    echo "The window manager did not start" >&2
    return 1
  fi
  rm -f "$ready"
}

cv_stop_display() {
  [[ -n "${CV_WM_PID:-}" ]] && kill "$CV_WM_PID" 2>/dev/null || true
  [[ -n "${CV_XVFB_PID:-}" ]] && kill "$CV_XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}
