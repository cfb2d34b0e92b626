#!/usr/bin/env bash
# The README's complete program is the consumer's main.cpp, word for word, so
# the snippet users copy is the one the consumer checks build and run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
snippet=$(awk '/^## Use it from CMake/ { section = 1 }
               section && /^```cpp$/ { inside = 1; next }
               inside && /^```$/ { exit }
               inside { print }' "$root/README.md")
[ -n "$snippet" ] || { echo "readme.sh: no cpp block under \"Use it from CMake\" in README.md" >&2; exit 1; }
diff <(printf '%s\n' "$snippet") "$root/tests/consumer/main.cpp"
