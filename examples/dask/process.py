"""Runs a chain of glarion operations over a folder of pictures on a dask
cluster: a LocalCluster on this machine by default, or the scheduler at
--scheduler (tcp://host:8786) for many machines. Each task opens one
picture, runs the chain and saves it under the same name in OUT.

    python3 examples/dask/process.py [--scheduler ADDRESS] [--workers N] \\
        IN OUT STEP...

A STEP is a method of glarion.Image, with its arguments after '=':
median, erode=2, add=-40, compass=TOP_LEFT, flip=HORIZONTAL. The workers
need the glarion package (PYTHONPATH, or pip install . on every machine).
"""
import argparse
import os
import sys

import dask.bag
from dask.distributed import Client, LocalCluster

import glarion

PICTURE_EXTENSIONS = {".bmp", ".png", ".jpg", ".jpeg", ".tif", ".tiff", ".webp", ".gif"}


def argument(text):
    """An argument of a step: an int, a float, or a name of Direction,
    FlipMode or BlendOp."""
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    for enum in (glarion.Direction, glarion.FlipMode, glarion.BlendOp):
        if text.upper() in enum.__members__:
            return enum[text.upper()]
    raise ValueError(f"{text}: not a number, a Direction, a FlipMode or a BlendOp")


def parse_step(text):
    name, _, args = text.partition("=")
    if name.startswith("_") or not callable(getattr(glarion.Image, name, None)):
        raise ValueError(f"{name}: not a method of glarion.Image")
    return name, [argument(a) for a in args.split(",")] if args else []


def process(path, out_dir, steps):
    """One task: open, run the chain, save; returns the output's path."""
    image = glarion.Image.open(path)
    for name, args in steps:
        getattr(image, name)(*args)
    out = os.path.join(out_dir, os.path.basename(path))
    image.save(out)
    return out


def run(client, pictures, out_dir, steps):
    """Processes every picture on client's cluster; returns the outputs."""
    bag = dask.bag.from_sequence(pictures, partition_size=max(1, len(pictures) // 64))
    return bag.map(process, out_dir, steps).compute(scheduler=client.get)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", help="address of a running dask scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=os.cpu_count(), help="workers of the LocalCluster")
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("steps", nargs="+", metavar="STEP")
    args = parser.parse_args(argv)
    try:
        steps = [parse_step(s) for s in args.steps]
    except ValueError as e:
        parser.error(str(e))
    pictures = sorted(os.path.join(args.input, n) for n in os.listdir(args.input)
                      if os.path.splitext(n)[1].lower() in PICTURE_EXTENSIONS)
    os.makedirs(args.output, exist_ok=True)
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        # One thread a worker: the operations use the component's own threads.
        client = Client(LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True))
    with client:
        outputs = run(client, pictures, args.output, steps)
    print(f"{len(outputs)} written to {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
