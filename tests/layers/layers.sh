#!/usr/bin/env bash
# The modules stand on floors, and an include never reaches up: a file may
# include the headers of its own module and of the modules on lower floors,
# never those of a module above it or beside it. The modules below qtbridge
# include no Qt header at all.
#   layers.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: layers.sh SOURCE_DIR}"

# floor module; each module's public headers are its include/ folder.
modules=(
  "0 platform"
  "1 component"
  "1 imagefile"
  "1 controls/arrowline"
  "2 qtbridge"
  "3 controls/urllabel"
  "4 widgets"
  "5 designer"
  "5 demo"
)
declare -A floor_of owner
for entry in "${modules[@]}"; do
  read -r floor module <<<"$entry"
  floor_of[$module]=$floor
  [ -d "$module/include" ] || continue
  while IFS= read -r header; do
    owner[${header#"$module/include/"}]=$module
  done < <(find "$module/include" -name '*.h')
done

status=0
for entry in "${modules[@]}"; do
  read -r floor module <<<"$entry"
  while IFS= read -r file; do
    while IFS= read -r included; do
      if [[ $floor -lt 2 && $included =~ ^Q ]]; then
        echo "$file: includes the Qt header <$included>, below qtbridge" >&2
        status=1
        continue
      fi
      other=${owner[$included]:-}
      [ -n "$other" ] && [ "$other" != "$module" ] || continue
      if [ "${floor_of[$other]}" -ge "$floor" ]; then
        echo "$file: includes <$included> of $other, which is not below $module" >&2
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
  done < <(find "$module" \( -name '*.h' -o -name '*.cpp' \) -not -path '*/build*')
done
exit "$status"
