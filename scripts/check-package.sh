#!/usr/bin/env bash
# Installs the terminal's Debian package on a fresh Debian and starts it
# there: a minimal Debian 12 (bookworm) made by debootstrap, copied anew for
# every run, where `apt-get install ./corvelian-host_*.deb` installs the
# package with what it depends on (without the recommended packages, so that
# a missing dependency shows); then
# corvelian-host, offscreen, builds the demo database, opens the three
# commands, answers a query and saves a screenshot of each command.
# Needs root and the network (about 200 MB the first time); slow, so not
# part of CI.
#
#   scripts/check-package.sh [PACKAGE.deb]   (default: built by scripts/package.sh)
#
# Settings (environment):
#   CV_CHROOT_DIR     where the Debian trees live (default /var/tmp/corvelian-chroot):
#                     base/ the debootstrapped system, kept; run/ the copy a run installs into
#   CV_DEBIAN_MIRROR  the Debian mirror (default: this machine's, else deb.debian.org)
#   CV_CHECK_SERVER   also open the demo on this PostgreSQL server from inside
#                     (an ODBC connection string without a password, e.g. the one
#                     scripts/demo-server.sh prints) ...
#   CV_CHECK_PASSWORD_FILE  ... with the password in this file
# The screenshots are left in run/tmp/screenshots.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ $(id -u) -ne 0 ]]; then
  echo "check-package.sh makes a chroot: run it as root." >&2
  exit 1
fi
source "$root/scripts/setup.sh"
cv_install_packages

package="${1:-}"
if [[ -z "$package" ]]; then
  package="$("$root/scripts/package.sh" | tail -n 1)"
fi
package="$(realpath "$package")"
dir="${CV_CHROOT_DIR:-/var/tmp/corvelian-chroot}"
mirror="${CV_DEBIAN_MIRROR:-}"
if [[ -z "$mirror" ]]; then
  mirror="$(grep -hoE '^(URIs:|deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
    head -n 1 | awk '{ print $2 }' || true)"
  mirror="${mirror:-http://deb.debian.org/debian}"
fi
security="${mirror%/debian*}/debian-security"

if [[ ! -f "$dir/base/etc/debian_version" ]]; then
  rm -rf "$dir/base"
  mkdir -p "$dir"
  echo "debootstrap bookworm from $mirror into $dir/base"
  debootstrap --variant=minbase bookworm "$dir/base" "$mirror" >"$dir/debootstrap.log"
fi

run="$dir/run"
unmount() {
  for m in dev/pts dev proc; do
    mountpoint -q "$run/$m" && umount -l "$run/$m"
  done
  return 0
}
trap unmount EXIT
unmount
rm -rf "$run"
cp -a "$dir/base" "$run"
mount -t proc proc "$run/proc"
mount --bind /dev "$run/dev"
mount --bind /dev/pts "$run/dev/pts"
cp /etc/resolv.conf "$run/etc/resolv.conf"
cat >"$run/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp "$package" "$run/tmp/"
deb="/tmp/$(basename "$package")"

# The offscreen platform's notes on what it cannot do are left out.
inside() {
  chroot "$run" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@" \
    2> >(grep -v -e 'This plugin does not support' -e 'XDG_RUNTIME_DIR not set' >&2)
}
say() { printf '\n$ %s\n' "$*"; }

say apt-get update
inside apt-get update -qq
# Without the recommended packages: what the package depends on must be
# enough to start and show the windows.
say apt-get install -y --no-install-recommends "$deb"
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" |
  tail -n 3
say dpkg -s corvelian-host
inside dpkg -s corvelian-host | grep -E '^(Status|Version|Depends|Recommends):'

host=(env QT_QPA_PLATFORM=offscreen corvelian-host)
say fc-list :lang=zh family
fonts="$(inside fc-list :lang=zh family)"
echo "$fonts"
if [[ -z "$fonts" ]]; then
  echo "No font with Chinese characters: the windows would show boxes." >&2
  exit 1
fi
say corvelian-host --help
inside "${host[@]}" --help | head -n 3
say corvelian-host --headless --demo /tmp/demo.db --user 1001 --exec -1 --sql ...
inside "${host[@]}" --headless --demo /tmp/demo.db --user 1001 --exec -1 \
  --sql "SELECT count(*) AS applications FROM VDZ1" \
  --sql "SELECT BCE03 FROM BCE1 WHERE BCE01 = 1001"
say corvelian-host --db /tmp/demo.db --user 1001 --screenshot /tmp/screenshots
inside "${host[@]}" --db /tmp/demo.db --user 1001 --screenshot /tmp/screenshots
ls -l "$run/tmp/screenshots"

if [[ -n "${CV_CHECK_SERVER:-}" ]]; then
  say apt-get install -y odbc-postgresql
  inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q odbc-postgresql | tail -n 1
  cp "${CV_CHECK_PASSWORD_FILE:?with CV_CHECK_SERVER}" "$run/tmp/password"
  chmod 600 "$run/tmp/password"
  say corvelian-host --headless --connection "$CV_CHECK_SERVER" --password-file /tmp/password ...
  inside "${host[@]}" --headless --connection "$CV_CHECK_SERVER" --password-file /tmp/password \
    --exec -1 --sql "SELECT count(*) AS applications FROM VDZ1" \
    --sql "SELECT current_user AS login, version() AS server"
fi
echo
echo "The package installs and runs on a fresh Debian $(cat "$run/etc/debian_version")."
