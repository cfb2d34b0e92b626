"""Times the Python module against numpy and cv2 in one run, at 240 x 180 and
4096 x 4096: the conversions beside a.copy(), and each operation alone and
as a round trip Image(a).op().array() beside the nearest cv2 call. Ratios
are speed ratios, above 1 where glarion is faster. Not a test; run it with
PYTHONPATH at the built package:

    PYTHONPATH=build/python python3 bench/python_bench.py
"""
import time

import numpy as np

import glarion

try:
    import cv2
except ImportError:  # the cv2 columns stay empty
    cv2 = None


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


# name, the operation on an Image, the nearest cv2 call on an array
OPERATIONS = [
    ("invert", lambda i: i.invert(), lambda a: cv2.bitwise_not(a)),
    ("add", lambda i: i.add(40), lambda a: cv2.add(a, (40, 40, 40, 0))),
    ("blur", lambda i: i.blur(), lambda a: cv2.blur(a, (3, 3))),
    ("flip", lambda i: i.flip(glarion.FlipMode.HORIZONTAL), lambda a: cv2.flip(a, 1)),
    ("sobel", lambda i: i.sobel(), lambda a: cv2.Sobel(a, cv2.CV_8U, 0, 1)),
    ("median", lambda i: i.median(), lambda a: cv2.medianBlur(a, 3)),
]


def row(name, size, seconds, pixels, reference=None):
    ratio = f"{reference / seconds:6.2f}x" if reference else ""
    print(f"{name:24s} {size:>10s} {seconds * 1e3:10.3f} ms {pixels / seconds / 1e6:9.1f} Mpix/s  {ratio}")


def main():
    rng = np.random.default_rng(0)
    print(f"{'':24s} {'size':>10s} {'time':>13s} {'throughput':>16s}  ratio")
    for height, width, repeat in [(180, 240, 300), (4096, 4096, 7)]:
        a = rng.integers(0, 256, (height, width, 3), dtype=np.uint8)
        size, pixels = f"{width}x{height}", height * width
        image = glarion.Image(a)
        copy = best(lambda: a.copy(), repeat)
        row("a.copy()", size, copy, pixels)
        row("Image(a) / a.copy()", size, best(lambda: glarion.Image(a), repeat), pixels, copy)
        row(".array() / a.copy()", size, best(image.array, repeat), pixels, copy)
        row(".view()", size, best(image.view, repeat), pixels)
        for name, op, reference in OPERATIONS:
            alone = best(lambda: op(image), repeat)
            trip = best(lambda: op(glarion.Image(a)).array(), repeat)
            ocv = best(lambda: reference(a), repeat) if cv2 else None
            row(f"{name} alone / cv2", size, alone, pixels, ocv)
            row(f"{name} round trip / cv2", size, trip, pixels, ocv)
            if ocv:
                row(f"{name} cv2", size, ocv, pixels)


if __name__ == "__main__":
    main()
