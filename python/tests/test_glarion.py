"""The Python module against the glarion tool, numpy's conventions and its errors.

The build sets GLARION_TOOL (the tool's binary) and GLARION_PICTURES (the
folder of the two stored pictures); PYTHONPATH points at the built package.
"""
import ast
import inspect
import os
import subprocess
import threading

import numpy as np
import pytest

import glarion
from glarion import BlendOp, Direction, FlipMode, ResizeFilter

TOOL = os.environ["GLARION_TOOL"]
PICTURES = os.environ["GLARION_PICTURES"]
CAT = os.path.join(PICTURES, "picture1.bmp")
CUP = os.path.join(PICTURES, "picture2.bmp")

# An asymmetric 3 x 2 kernel (top row first, as the picture is seen) with its
# anchor at the top left: the tool lists the bottom row first and counts the
# anchor's row from the bottom, so a mix-up of either shows.
KERNEL = np.array([[1, 2, 0], [-1, 3, 4]])


def tool(tmp_path, *tokens):
    out = tmp_path / "tool.bmp"
    subprocess.run([TOOL, CAT, str(out), *tokens], check=True, capture_output=True)
    return glarion.Image.open(out).array()


OPERATIONS = [
    (lambda i: i.invert(), ["invert"]),
    (lambda i: i.add(40).subtract(30, reverse=True), ["add=40", "subtract=30,reverse"]),
    (lambda i: i.multiply(1.5).square(), ["multiply=1.5", "square"]),
    (lambda i: i.logical_xor(85).shift_left(1).shift_right(2), ["logicalxor=85", "shiftleft=1", "shiftright=2"]),
    (lambda i: i.alpha_blend(glarion.Image.open(CUP), BlendOp.OVER, 0.3, 0.7), [f"alphablend={CUP},over,0.3,0.7"]),
    (lambda i: i.alpha_blend(glarion.Image.open(CUP), BlendOp.XOR, 0.8, 0.4, premultiplied=True),
     [f"alphablend={CUP},xor,0.8,0.4,premultiplied"]),
    (lambda i: i.apply_kernel(KERNEL, anchor=(0, 0), multiplier=3, divisor=7, bias=5),
     ["applykernel=3,2,0,1,3,7,5,-1,3,4,1,2,0"]),
    (lambda i: i.blur().sobel(vertical=False), ["blur", "sobel=horizontal"]),
    (lambda i: i.compass(Direction.TOP_LEFT), ["compass=topleft"]),
    (lambda i: i.emboss(Direction.RIGHT), ["emboss=right"]),
    (lambda i: i.motion_blur(Direction.BOTTOM_LEFT, 3), ["motionblur=bottomleft,3"]),
    (lambda i: i.flip(FlipMode.HORIZONTAL).zoom_in(2), ["flip=horizontal", "zoomin=2"]),
    (lambda i: i.zoom_out(2).mosaic(2), ["zoomout=2", "mosaic=2"]),
    (lambda i: i.erode(2).closing(1).median(), ["erode=2", "closing=1", "median"]),
    (lambda i: i.crop(30, 20, 170, 101).rotate(90).grey(), ["crop=30,20,170,101", "rotate=90", "grey"]),
    (lambda i: i.rotate(degrees=270).resize(0, 77, ResizeFilter.LANCZOS3), ["rotate=270", "resize=0,77,lanczos3"]),
    (lambda i: i.resize("50%").resize(301, 40, filter=ResizeFilter.AREA), ["resize=50%", "resize=301,40,area"]),
]


@pytest.mark.parametrize("call,tokens", OPERATIONS, ids=[" ".join(t) for _, t in OPERATIONS])
def test_operations_equal_the_tool(tmp_path, call, tokens):
    image = glarion.Image.open(CAT)
    assert call(image) is image  # every operation returns the image
    np.testing.assert_array_equal(image.array(), tool(tmp_path, *tokens))


@pytest.mark.parametrize("height,width", [(1, 1), (1, 7), (7, 1), (5, 3), (13, 17)])
def test_round_trip_of_odd_sizes(height, width):
    rgb = np.random.default_rng(height * 100 + width).integers(0, 256, (height, width, 3), dtype=np.uint8)
    image = glarion.Image(rgb)
    assert image.shape == (height, width, 3)
    np.testing.assert_array_equal(image.array(), rgb)
    np.testing.assert_array_equal(image.view(), rgb)
    # A strided, non-contiguous array reads the same as its copy.
    np.testing.assert_array_equal(glarion.Image(rgb[:, ::-1]).array(), rgb[:, ::-1].copy())


def test_the_top_row_stays_on_top():
    rgb = np.arange(18, dtype=np.uint8).reshape(2, 3, 3)
    # Flipping upside down swaps the rows as numpy sees them.
    np.testing.assert_array_equal(glarion.Image(rgb).flip(FlipMode.VERTICAL).array(), rgb[::-1])


def test_a_view_is_read_only_and_holds_off_changes():
    image = glarion.Image(np.full((2, 3, 3), 7, dtype=np.uint8))
    view = image.view()
    assert not view.flags.writeable
    with pytest.raises(BufferError):
        image.invert()
    del view
    assert image.invert().array()[0, 0, 0] == 248


def test_save_and_open_keep_every_pixel(tmp_path):
    rgb = np.random.default_rng(1).integers(0, 256, (9, 11, 3), dtype=np.uint8)
    for name in ["p.bmp", "p.png", "non-utf8-\xe9.png".encode("latin-1")]:
        path = os.path.join(os.fsencode(tmp_path), name if isinstance(name, bytes) else name.encode())
        glarion.Image(rgb).save(path)
        np.testing.assert_array_equal(glarion.open(path).array(), rgb)


def empty_image():
    return glarion.Image(np.zeros((2, 2, 3), np.uint8)).zoom_out(32)


ERRORS = [
    (lambda: glarion.Image(np.zeros((2, 2, 3), np.float64)), TypeError, "uint8"),
    (lambda: glarion.Image(np.zeros((2, 2, 2), np.uint8)), ValueError, "H x W x 3"),
    (lambda: glarion.Image(np.zeros((2, 2, 3), np.uint16)), TypeError, "expected a uint8 array, got dtype uint16"),
    (lambda: glarion.Image(np.zeros(5, np.uint8)), ValueError, "H x W x 3"),
    (lambda: glarion.Image(np.zeros((0, 4, 3), np.uint8)), ValueError, "empty"),
    (lambda: empty_image().invert(), glarion.NoBitmapError, "No bitmap loaded."),
    (lambda: glarion.open(CAT).alpha_blend(glarion.Image(np.zeros((3, 3), np.uint8)), BlendOp.OVER, 1, 1),
     glarion.BitmapSizeError, "Bitmap sizes are not the same."),
    (lambda: glarion.open(CAT).apply_kernel(np.zeros((0, 3), np.int32)), glarion.KernelError,
     "Kernel size or anchor out of range."),
    (lambda: glarion.open(CAT).apply_kernel(np.ones((3, 3)), anchor=(1, 1)), TypeError, "integer"),
    (lambda: glarion.open(CAT).apply_kernel(np.ones((3, 3), int), anchor=(3, 0)), ValueError, "anchor"),
    (lambda: glarion.hsv_to_rgb(361, 0.5, 0.5), glarion.ColorRangeError, "HSV values out of range."),
    (lambda: glarion.rgb_to_hsl(300, 0, 0), glarion.ColorRangeError, "RGB values out of range."),
    (lambda: glarion.open("/nonexistent/none.png"), glarion.ImageFileError, "none.png"),
    (lambda: glarion.open(CAT).add(40000), ValueError, "-32768..32767"),
    (lambda: glarion.open(CAT).logical_and(256), ValueError, "0..255"),
    (lambda: glarion.open(CAT).compass(8), ValueError, "direction"),
    (lambda: glarion.open(CAT).zoom_in(100000), MemoryError, "Out of memory."),
    (lambda: glarion.open(CAT).add(2**70), ValueError, "-32768..32767"),
    (lambda: glarion.open(CAT).add(1.5), TypeError, "v must be an integer"),
    (lambda: glarion.open(CAT).add(), TypeError, "missing required argument 'v'"),
    (lambda: glarion.open(CAT).add(1, 2), TypeError, "takes 1 argument, 2 given"),
    (lambda: glarion.open(CAT).blur(1), TypeError, "takes 0 arguments, 1 given"),
    (lambda: glarion.open(CAT).erode(passes=1, count=2), TypeError, "unexpected keyword argument 'count'"),
    (lambda: glarion.open(CAT).motion_blur(Direction.TOP, direction=Direction.TOP), TypeError, "multiple values"),
    (lambda: glarion.open(CAT).multiply("2"), TypeError, "f must be a float"),
    (lambda: glarion.open(CAT).alpha_blend(np.zeros((2, 2, 3), np.uint8), BlendOp.OVER, 1, 1), TypeError,
     "other must be an Image"),
    (lambda: glarion.open(CAT).crop(200, 0, 41, 10), glarion.RangeError, "Crop rectangle outside the picture."),
    (lambda: glarion.open(CAT).crop(0, 0, 0, 10), ValueError, "1..2147483647"),
    (lambda: glarion.open(CAT).rotate(100), ValueError, "multiple of 90"),
    (lambda: glarion.open(CAT).resize(0, 0), glarion.RangeError, "Resize size out of range."),
    (lambda: glarion.open(CAT).resize("-5%"), ValueError, "percentage above 0"),
    (lambda: glarion.open(CAT).resize(2**31), ValueError, "0..2147483647"),
]


@pytest.mark.parametrize("call,kind,text", ERRORS, ids=[f"{k.__name__}:{t}" for _, k, t in ERRORS])
def test_errors(call, kind, text):
    with pytest.raises(kind) as caught:
        call()
    assert text in str(caught.value)
    if kind.__module__ == "glarion":
        assert isinstance(caught.value, glarion.Error)


def test_a_refused_argument_changes_nothing():
    image = glarion.open(CAT)
    before = image.array()
    with pytest.raises(ValueError):
        image.apply_kernel(np.ones((3, 3), int), anchor=(-1, 0))
    np.testing.assert_array_equal(image.array(), before)


def test_two_threads_on_separate_images():
    pictures = [glarion.open(CAT), glarion.open(CUP)]
    expected = [glarion.open(CAT).median().erode(3).array(), glarion.open(CUP).median().erode(3).array()]
    results = [None, None]
    start = threading.Barrier(2)

    def work(k):
        start.wait()
        results[k] = pictures[k].median().erode(3).array()

    threads = [threading.Thread(target=work, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k in range(2):
        np.testing.assert_array_equal(results[k], expected[k])


def test_defaults_and_keywords_reach_the_operation(tmp_path):
    # smooth() is vertical, erode() one pass, zoom_in() twice; keywords in any order.
    image = glarion.open(CAT).smooth().erode().zoom_in()
    np.testing.assert_array_equal(image.array(), tool(tmp_path, "smooth=vertical", "erode=1", "zoomin=2"))
    blended = glarion.open(CAT).alpha_blend(bitmap_alpha=0.7, alpha=0.3, op=BlendOp.OVER, other=glarion.open(CUP))
    np.testing.assert_array_equal(blended.array(), tool(tmp_path, f"alphablend={CUP},over,0.3,0.7"))


def test_blending_a_picture_with_itself_reads_it_as_it_was():
    image = glarion.open(CAT)
    expected = glarion.open(CAT).alpha_blend(glarion.open(CAT), BlendOp.XOR, 0.6, 0.5).array()
    np.testing.assert_array_equal(image.alpha_blend(image, BlendOp.XOR, 0.6, 0.5).array(), expected)


def test_the_stub_lists_every_method_with_its_parameters():
    stub = os.path.join(os.path.dirname(glarion.__file__), "__init__.pyi")
    with open(stub) as f:
        tree = ast.parse(f.read())
    image = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "Image")
    methods = {n.name: n for n in image.body if isinstance(n, ast.FunctionDef)}
    public = {name for name in dir(glarion.Image) if not name.startswith("_")}
    assert public == {name for name in methods if not name.startswith("_")}
    assert all(hasattr(glarion.Image, name) for name in methods)
    for name, node in methods.items():
        doc = getattr(glarion.Image, name).__doc__ or ""
        if name.startswith("_") or isinstance(getattr(glarion.Image, name), property) or "->" not in doc:
            continue
        # The docstring's first line is the method's signature as the stub gives it.
        parameters = [a.arg for a in node.args.args]
        assert doc.startswith(name + "(" + ", ".join(parameters[:1])), doc
        for p in parameters[1:]:
            assert p + ":" in doc.splitlines()[0], (name, p)
    enums = {n.name: [t.targets[0].id for t in n.body] for n in tree.body if isinstance(n, ast.ClassDef)
             and any(isinstance(b, ast.Name) and b.id == "IntEnum" for b in n.bases)}
    for name, members in enums.items():
        assert [m.name for m in getattr(glarion, name)] == members
    assert set(enums) == {"Direction", "FlipMode", "BlendOp", "ResizeFilter"}
    assert inspect.isclass(glarion.Direction) and glarion.Direction.TOP_LEFT == 7


def test_the_extension_links_no_qt():
    linked = subprocess.run(["ldd", glarion._glarion.__file__], check=True, capture_output=True, text=True).stdout
    assert "libglarion" not in linked and "Qt" not in linked, linked
