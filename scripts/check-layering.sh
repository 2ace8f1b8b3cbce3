#!/usr/bin/env bash
# Checks the include graph of the program's modules against their layering:
#   platform <- foundation <- usb <- {data, device} <- tasks <- ui <- app
#   foundation/widgets: above foundation, below ui and the installers
#   setup, uninstall: programs at the top (uninstall may use setup)
#   simfarm: the virtual tablets, on foundation and platform only
# A module may include its own headers and those of the modules below it; a
# module's internal/ folder (and platform/linux/) is for that module alone.
# Tests and benchmarks may include anything. Prints each offence as
# "file:line: includes target (reason)" and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [platform]="platform"
  [foundation]="platform foundation"
  [foundation/widgets]="platform foundation foundation/widgets"
  [usb]="platform foundation usb"
  [data]="platform foundation usb data"
  [device]="platform foundation usb device"
  [tasks]="platform foundation usb data device tasks"
  [ui]="platform foundation foundation/widgets usb data device tasks ui"
  [app]="platform foundation foundation/widgets usb data device tasks ui app"
  [setup]="platform foundation foundation/widgets usb data device tasks ui setup"
  [uninstall]="platform foundation foundation/widgets usb data device tasks ui setup uninstall"
  [simfarm]="platform foundation simfarm"
)

# module_of PATH: sets $module to the module folder PATH belongs to, or "".
module_of() {
  module=""
  case "$1" in
    foundation/widgets/*) module=foundation/widgets ;;
    */*) [ -n "${allowed[${1%%/*}]+x}" ] && module="${1%%/*}" ;;
  esac
  return 0
}

# private_owner PATH: sets $owner to the folder whose files alone may include PATH, or "".
private_owner() {
  owner=""
  case "$1" in
    platform/linux/*) owner=platform ;;
    */internal/*) owner="${1%%/internal/*}" ;;
  esac
  return 0
}

mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -Ev '^(tests|bench)/')
declare -A by_name=()
for f in $(git ls-files '*.h'); do
  b="${f##*/}"
  if [ -n "${by_name[$b]+x}" ]; then by_name[$b]="?"; else by_name[$b]="$f"; fi
done

offences=0
while IFS=: read -r f line include; do
  module_of "$f"; from="$module"
  [ -n "$from" ] || continue
  target=""
  if [ -f "$include" ]; then target="$include"
  elif [ -f "${f%/*}/$include" ]; then target="${f%/*}/$include"
  elif [ -n "${by_name[${include##*/}]+x}" ] && [ "${by_name[${include##*/}]}" != "?" ]; then
    target="${by_name[${include##*/}]}"
  fi
  [ -n "$target" ] || continue  # generated or outside the project
  module_of "$target"; to="$module"
  [ -n "$to" ] || continue
  if [[ " ${allowed[$from]} " != *" $to "* ]]; then
    echo "$f:$line: includes $target ($from may not use $to)"
    offences=$((offences + 1))
  fi
  private_owner "$target"
  if [ -n "$owner" ] && [[ "$f" != "$owner/"* ]]; then
    echo "$f:$line: includes $target (private to $owner/)"
    offences=$((offences + 1))
  fi
done < <(grep -H -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${sources[@]}" \
           | sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1:\2:\3/')

if [ "$offences" -gt 0 ]; then
  echo "layering: $offences include(s) break the modules' order"
  exit 1
fi
echo "layering: ${#sources[@]} files, every include within its module's reach"
