#!/bin/sh
# The tool GLARION_TOOL as help2man runs it: its usage lines after the first
# start with "or:", the form help2man puts into the synopsis; everything else
# as the tool prints it.
if [ "$1" = --help ]; then
  "$GLARION_TOOL" --help | sed -e '2,/^$/s/^ *glarion /  or: glarion /'
else
  exec "$GLARION_TOOL" "$@"
fi
