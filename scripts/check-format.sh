#!/usr/bin/env bash
# Checks that the tree follows .clang-format and .editorconfig: C++ files as
# clang-format lays them out, other text files with LF line ends and a final
# newline. Usage: scripts/check-format.sh [--fix]   (--fix rewrites C++ files)
set -euo pipefail
cd "$(dirname "$0")/.."

# The tree is laid out by the clang-format of Debian 12 (14); another major
# version breaks some lines differently, so it is named when the check fails.
want=14
have="$(clang-format --version | sed -E 's/.*version ([0-9]+).*/\1/')"

mapfile -t cpp < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${cpp[@]}"
  exit 0
fi

status=0
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${cpp[@]}" 2>"$report"; then
  grep -E '^[^ ].*: error:' "$report" | sed -E 's/:[0-9]+:[0-9]+: error:.*//' | sort -u | head -50 || true
  echo "format: these files differ from .clang-format (scripts/check-format.sh --fix rewrites them)"
  [ "$have" = "$want" ] || echo "format: note: clang-format $have here, the tree follows clang-format $want"
  status=1
fi

# Text files other than C++: LF only and a final newline (the shipped .ini files excepted).
while IFS= read -r f; do
  [ -s "$f" ] || continue
  if grep -q $'\r' "$f"; then echo "$f: CR LF line ends"; status=1; fi
  if [ -n "$(tail -c1 "$f")" ]; then echo "$f: no newline at the end"; status=1; fi
done < <(git ls-files '*.txt' '*.cmake' '*.in' '*.sh' '*.md' '*.sql' '*.qrc' '*.py' '*.yml' '.editorconfig' \
           '.clang-format' '.ci/*' | grep -Ev '^(resources/.*\.ini|tests/fixtures/.*)$')

[ "$status" = 0 ] && echo "format: ${#cpp[@]} C++ files and the other text files follow the style"
exit "$status"
