#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer. The layers,
# lowest first (a layer may include its own and every lower one; data and ui
# are peers and include neither each other):
#   platform < shell < {data, ui} < services < modules < library
# The reference host may include the ABI, platform/ and itself only: it talks
# to the module through the ABI, as the real host does.
# Usage: check_includes.sh ROOT (the folder that holds src/ and host/).
set -euo pipefail
root="${1:?usage: check_includes.sh ROOT}"

rank() {
  case "$1" in
    platform) echo 0 ;; shell) echo 1 ;; data | ui) echo 2 ;;
    services) echo 3 ;; modules) echo 4 ;; library) echo 5 ;; *) echo -1 ;;
  esac
}

# The headers a file includes, in "..." or <...>, each named from the source
# root the way the build finds it: "../ui/X.h" in src/data/ and "src/ui/X.h"
# both become "ui/X.h", so no spelling slips past the check.
includes() {
  local file="$1" dir header resolved
  dir="$(dirname "$file")"
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p' "$file" |
    while IFS= read -r header; do
      if [[ "$header" == ./* || "$header" == ../* ]]; then
        resolved="$(realpath -m --relative-to="$root" "$dir/$header")"
        header="$resolved"
      fi
      echo "${header#src/}"
    done
}

status=0
report() {
  echo "$1: includes \"$2\" ($3)"
  status=1
}

while IFS= read -r file; do
  rel="${file#"$root"/}"
  layer="$(cut -d/ -f2 <<<"$rel")"
  own="$(rank "$layer")"
  while IFS= read -r header; do
    target="${header%%/*}"
    [[ "$header" == */* ]] || continue
    theirs="$(rank "$target")"
    ((theirs >= 0)) || continue
    if ((theirs > own)); then
      report "$rel" "$header" "$target is above $layer"
    elif ((theirs == own)) && [[ "$target" != "$layer" ]]; then
      report "$rel" "$header" "$layer and $target are peers"
    fi
  done < <(includes "$file")
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

while IFS= read -r file; do
  rel="${file#"$root"/}"
  while IFS= read -r header; do
    target="${header%%/*}"
    [[ "$header" == */* ]] || continue
    case "$target" in
      shell | data | ui | services | modules | library) report "$rel" "$header" "the host sees the module only through the ABI" ;;
    esac
  done < <(includes "$file")
done < <(find "$root/host" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

exit "$status"
