#!/usr/bin/env bash
# tools/check_format.sh            list the C++ files that clang-format would change; exit 1 if any
# tools/check_format.sh --count    also count the lines it would change (old lines replaced + new lines)
# tools/check_format.sh --fix      format every tracked C++ file in place
# The style is the repository's .clang-format; the files are the tracked *.cpp and *.h.
# CLANG_FORMAT picks the binary (default clang-format; the style is tuned for version 14).
set -euo pipefail
cd "$(dirname "$0")/.."

cf=${CLANG_FORMAT:-clang-format}
if ! command -v "$cf" >/dev/null 2>&1; then
  echo "check_format: $cf not found (tools/setup.sh installs clang-format)" >&2
  exit 2
fi
mode=${1:-list}
jobs=$(nproc 2>/dev/null || echo 4)
if [ "$jobs" -gt 8 ]; then jobs=8; fi

files=()
while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.cpp' '*.h')

case "$mode" in
  --fix)
    printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$jobs" "$cf" -i --style=file
    exit 0
    ;;
  list|--list|--count) ;;
  *) echo "usage: tools/check_format.sh [--count|--fix]" >&2; exit 2 ;;
esac

# One line per file that differs: "<old lines changed> <new lines> <path>".
one_file() {
  "$CF" --style=file "$1" | diff --old-line-format=$'<\n' --new-line-format=$'>\n' --unchanged-line-format='' "$1" - |
    awk -v f="$1" '/^</{o++} /^>/{n++} END{if (o+n) print o+0, n+0, f}'
}
export -f one_file
export CF="$cf"
report=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'one_file "$0"' | sort -k3)

differ=0
if [ -n "$report" ]; then differ=$(printf '%s\n' "$report" | wc -l); fi
if [ "$mode" = "--count" ]; then
  printf '%s\n' "$report" | awk 'NF' | sort -k1,1nr | head -20 >&2
  printf '%s\n' "$report" | awk -v total="${#files[@]}" -v differ="$differ" \
      'NF{o+=$1; n+=$2} END{printf "%d of %d files differ; %d lines would change (%d old, %d new)\n", differ, total, o+n, o, n}'
else
  if [ -n "$report" ]; then printf '%s\n' "$report" | awk '{print $3}'; fi
  echo "check_format: $differ of ${#files[@]} files differ from .clang-format" >&2
fi
[ "$differ" -eq 0 ]
