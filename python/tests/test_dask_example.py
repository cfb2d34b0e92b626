"""The dask example on a LocalCluster of two worker processes: 50 generated
pictures, every output byte for byte the tool's; and Images pickled to the
workers and back."""
import operator
import os
import subprocess
import sys

import numpy as np
import pytest

import glarion

distributed = pytest.importorskip("dask.distributed")

TOOL = os.environ["GLARION_TOOL"]
EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "dask")
sys.path.insert(0, EXAMPLE)
import process  # noqa: E402 - the example, from its folder

STEPS = ["median", "erode=2", "compass=TOP_LEFT", "flip=HORIZONTAL", "add=-20"]
TOKENS = ["median", "erode=2", "compass=topleft", "flip=horizontal", "add=-20"]


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def pictures(folder, count):
    rng = np.random.default_rng(50)
    names = []
    for k in range(count):
        h, w = rng.integers(8, 60, 2)
        # Smooth gradients under noise, so the filters have edges to find.
        y, x = np.mgrid[0:h, 0:w]
        base = np.stack([x * 255 // w, y * 255 // h, (x + y) * 127 // (w + h)], axis=2)
        rgb = np.clip(base + rng.integers(-30, 30, (h, w, 3)), 0, 255).astype(np.uint8)
        name = os.path.join(folder, f"p{k:02d}.png")
        glarion.Image(rgb).save(name)
        names.append(name)
    return names


def test_the_example_equals_the_tool_byte_for_byte(tmp_path, client):
    sources = pictures(tmp_path, 50)
    out = tmp_path / "dask"
    out.mkdir()
    steps = [process.parse_step(s) for s in STEPS]
    written = process.run(client, sources, str(out), steps)
    assert sorted(os.path.basename(p) for p in written) == [os.path.basename(p) for p in sources]
    (tmp_path / "tool").mkdir()
    subprocess.run([TOOL, "--out-dir", str(tmp_path / "tool"), *TOKENS, "--", *sources], check=True,
                   capture_output=True)
    for source in sources:
        name = os.path.basename(source)
        assert (out / name).read_bytes() == (tmp_path / "tool" / name).read_bytes(), name


def test_images_travel_to_the_workers_and_back(client):
    rgba = np.random.default_rng(5).integers(0, 256, (20, 30, 4), dtype=np.uint8)
    image = glarion.Image(rgba)
    future = client.submit(operator.methodcaller("invert"), image)
    assert future.result() == image.copy().invert()


def test_a_step_that_is_no_method_is_refused():
    for bad in ["nosuch", "_repr", "erode=two"]:
        with pytest.raises(ValueError):
            process.parse_step(bad)
