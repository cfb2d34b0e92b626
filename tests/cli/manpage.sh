#!/usr/bin/env bash
# The manual page as man renders it: groff reads it without a warning, every
# example of the tool's --help stands on a line of its own, and the page has
# the sections the help does not give.
#   manpage.sh TOOL PAGE
set -euo pipefail
tool=$1 page=$2
fail() { echo "manpage.sh: $*" >&2; exit 1; }

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
text=$(groff -man -Tutf8 -P-cbou -rLL=80n "$page" 2>/dev/null)

examples=$("$tool" --help | sed -n '/^Examples:$/,$p' | sed -e '1d' -e '/^$/d' -e 's/^ *//')
[ -n "$examples" ] || fail "--help gives no examples"
while IFS= read -r example; do
  grep -qxF "       $example" <<<"$text" || fail "the example '$example' is not on a line of its own"
done <<<"$examples"

for section in SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT EXAMPLES 'SEE ALSO'; do
  grep -qx "$section" <<<"$text" || fail "no section $section"
done
sed -n '/^ENVIRONMENT$/,/^[A-Z]/p' <<<"$text" | grep -q 'GLARION_THREADS' || fail "ENVIRONMENT does not name GLARION_THREADS"
