"""Times the Python module: the cost of one call on a small picture and the
throughput on a large one, in megapixels per second. Not a test; run it with
PYTHONPATH at the built package:

    PYTHONPATH=build/python python3 bench/python_bench.py
"""
import time

import numpy as np

import glarion


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    rng = np.random.default_rng(0)
    for height, width, repeat in [(180, 240, 200), (4096, 4096, 5)]:
        image = glarion.Image(rng.integers(0, 256, (height, width, 3), dtype=np.uint8))
        pixels = height * width / 1e6
        for name, op in [("invert", lambda: image.invert()), ("blur", lambda: image.blur()),
                         ("median", lambda: image.median()), ("array", lambda: image.array()),
                         ("view", lambda: image.view())]:
            t = best(op, repeat)
            print(f"{name:8s} {width}x{height}: {t * 1e6:10.1f} us  {pixels / t:9.1f} Mpix/s")


if __name__ == "__main__":
    main()
