"""Images shared between threads, and objects that were never made whole:
nothing may read freed memory or crash. scripts/test runs these under
AddressSanitizer too."""
import os
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import glarion

RGB = np.random.default_rng(3).integers(0, 256, (600, 800, 3), dtype=np.uint8)


def race(first, second, rounds=20):
    """Runs first and second on two threads at once, rounds times; returns
    what second returned or raised each time."""
    outcomes = []
    for _ in range(rounds):
        start = threading.Barrier(2)
        result = {}

        def run(name, fn):
            start.wait()
            try:
                result[name] = fn()
            except Exception as e:  # noqa: BLE001 - the outcome is what is checked
                result[name] = e
        threads = [threading.Thread(target=run, args=(n, f)) for n, f in [(0, first), (1, second)]]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        outcomes.append((result[0], result[1]))
    return outcomes


def test_a_view_never_shows_a_buffer_an_operation_replaces():
    # A picture under a megabyte: its buffers come from the allocator that
    # AddressSanitizer watches, so a view of a freed one is reported. Thirty
    # passes of erode give the view time to arrive while they run.
    before = RGB[:300, :400]
    after = glarion.Image(before).erode(30).array()
    delays = np.random.default_rng(1).uniform(0, 0.004, 40)
    for delay in delays:
        image = glarion.Image(before)

        def late_view():
            time.sleep(delay)
            return image.view()
        for op, view in race(lambda: image.erode(30), late_view, rounds=1):
            if not isinstance(view, np.ndarray):
                raise view
            # Either the view came first and erode was refused, or the view
            # shows erode's result.
            np.testing.assert_array_equal(view, before if isinstance(op, BufferError) else after)


@pytest.mark.parametrize("resize", [lambda i: i.zoom_out(3), lambda i: i.zoom_in(2)], ids=["zoom_out", "zoom_in"])
def test_array_and_size_never_tear_while_the_size_changes(resize):
    small = RGB[:120, :160]
    # What array() may give: the picture before the operation or after it.
    expected = {a.shape: a for a in [small, resize(glarion.Image(small)).array()]}
    for _ in range(10):
        image = glarion.Image(small)
        for _, array in race(lambda: resize(image), image.array, rounds=1):
            np.testing.assert_array_equal(array, expected[array.shape])


def test_copies_and_comparisons_on_two_threads():
    image = glarion.Image(RGB)
    for op, other in race(lambda: image.invert(), image.copy):
        assert other == image or other == image.copy().invert()


UNMADE = [
    lambda i: i.invert(),
    lambda i: i.width,
    lambda i: i.shape,
    lambda i: repr(i),
    lambda i: i.array(),
    lambda i: i.view(),
    lambda i: np.asarray(i),
    lambda i: i.copy(),
    lambda i: i.save("never.png"),
    lambda i: i.__getstate__(),
    lambda i: i == i,
    lambda i: glarion.Image(RGB).alpha_blend(i, glarion.BlendOp.OVER, 1, 1),
]


@pytest.mark.parametrize("call", UNMADE)
def test_an_image_never_initialised_raises_type_error(call):
    with pytest.raises(TypeError, match="never initialised"):
        call(glarion.Image.__new__(glarion.Image))


@pytest.mark.parametrize("count,expected", [(3000, 1024), (2**31 - 1, 1024), (2**40, 1024), (1, 1), (7, 7)])
def test_thread_counts_are_clamped_as_the_tool_does(count, expected):
    try:
        glarion.set_thread_count(count)
        assert glarion.thread_count() == expected
        # A large picture runs on what the count gives, to the same result.
        np.testing.assert_array_equal(glarion.Image(RGB).median().array(), glarion.Image(RGB).median().array())
    finally:
        glarion.set_thread_count(0)


def test_a_file_opened_on_a_thread_that_ends_leaves_a_clean_exit():
    # Image.open on a worker thread first (as in a dask worker), then the
    # interpreter's exit, in a process of its own.
    picture = os.path.join(os.environ["GLARION_PICTURES"], "picture1.bmp")
    script = ("import glarion, sys, threading\n"
              "t = threading.Thread(target=glarion.Image.open, args=(sys.argv[1],))\n"
              "t.start(); t.join()\n")
    done = subprocess.run([sys.executable, "-c", script, str(picture)], capture_output=True, text=True)
    assert done.returncode == 0 and done.stderr == ""
