#!/bin/sh
# Builds the wheel from an existing build tree (BUILD) with pip and the
# project's own backend, installs it into a fresh virtual environment of
# PYTHON (with the system's packages, for numpy) and uses it there:
# importlib.metadata knows the version, the package is the installed one.
#   check_wheel.sh PYTHON SOURCE BUILD VERSION
set -eu
python=$1 source=$2 build=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv --system-site-packages "$work/venv"
cd "$work"
"$work/venv/bin/pip" wheel --quiet --no-build-isolation --no-deps --no-index -w "$work/wheels" \
  --config-settings "build-dir=$build" "$source"
"$work/venv/bin/pip" install --quiet --no-index "$work"/wheels/glarion-"$version"-*.whl
"$work/venv/bin/python" - "$work/venv" "$version" <<'PY'
import importlib.metadata
import os
import sys

import numpy as np

import glarion

venv, version = sys.argv[1:]
assert importlib.metadata.version("glarion") == version == glarion.__version__
assert os.path.realpath(glarion.__file__).startswith(os.path.realpath(venv)), glarion.__file__
image = glarion.Image(np.full((3, 4, 3), 10, np.uint8)).invert()
assert (image.array() == 245).all()
PY
