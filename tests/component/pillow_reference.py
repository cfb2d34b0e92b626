"""Pillow's results for the component's reference tests.

pillow_reference.py lanczos IN WIDTH HEIGHT NEW_WIDTH NEW_HEIGHT OUT
pillow_reference.py grey IN WIDTH HEIGHT OUT

IN holds WIDTH x HEIGHT pixels of three bytes (red, green, blue), the top row
first; OUT receives the resized picture in the same form, or the grey
picture with one byte a pixel.
"""
import sys

from PIL import Image


def main(argv):
    op, path, width, height = argv[1], argv[2], int(argv[3]), int(argv[4])
    with open(path, "rb") as f:
        picture = Image.frombytes("RGB", (width, height), f.read())
    if op == "lanczos":
        out = picture.resize((int(argv[5]), int(argv[6])), Image.Resampling.LANCZOS)
        target = argv[7]
    elif op == "grey":
        out = picture.convert("L")
        target = argv[5]
    else:
        raise SystemExit("unknown operation " + op)
    with open(target, "wb") as f:
        f.write(out.tobytes())


if __name__ == "__main__":
    main(sys.argv)
