#!/bin/sh
# The tool GLARION_TOOL as help2man runs it: its usage lines after the first
# start with "or:", the form help2man puts into the synopsis, and the
# examples are left out of --help (help2man would run them together into one
# paragraph). With --examples it prints them as a help2man include section
# instead, one command a line (.nf). Everything else as the tool prints it.
if [ "$1" = --help ]; then
  "$GLARION_TOOL" --help | sed -e '2,/^$/s/^ *glarion /  or: glarion /' -e '/^Examples:$/,$d'
elif [ "$1" = --examples ]; then
  printf '[EXAMPLES]\n.nf\n'
  "$GLARION_TOOL" --help | sed -n '/^Examples:$/,$p' | sed -e '1d' -e '/^$/d' -e 's/^ *//' \
    -e 's/\\/\\e/g' -e 's/-/\\-/g'
  printf '.fi\n'
else
  exec "$GLARION_TOOL" "$@"
fi
