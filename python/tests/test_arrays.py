"""Images as a numpy user meets them: the array kinds taken and given back,
copies, pickling, comparison, files in memory, the carried alpha channel."""
import copy
import io
import multiprocessing
import operator
import os
import pickle
import subprocess
import warnings

import numpy as np
import pytest

import glarion
from glarion import FlipMode

TOOL = os.environ["GLARION_TOOL"]
CAT = os.path.join(os.environ["GLARION_PICTURES"], "picture1.bmp")

RNG = np.random.default_rng(7)
RGB = RNG.integers(0, 256, (5, 7, 3), dtype=np.uint8)
RGBA = RNG.integers(0, 256, (5, 7, 4), dtype=np.uint8)
GREY = RNG.integers(0, 256, (5, 7), dtype=np.uint8)


def read_only(a):
    a = a.copy()
    a.flags.writeable = False
    return a


# (array given, what array() gives back)
KINDS = {
    "rgb": (RGB, RGB),
    "grey": (GREY, GREY),
    "rgba": (RGBA, RGBA),
    "fortran": (np.asfortranarray(RGB), RGB),
    "columns reversed": (RGB[:, ::-1], RGB[:, ::-1]),
    "rows and channels reversed": (RGB[::-1, :, ::-1], RGB[::-1, :, ::-1]),
    "every other column": (RGBA[:, ::2, :3], RGBA[:, ::2, :3]),
    "grey strided": (GREY[::2, ::3], GREY[::2, ::3]),
    "rgba fortran": (np.asfortranarray(RGBA), RGBA),
    "read-only": (read_only(RGB), RGB),
    "channels of a bigger array": (RGBA[..., 1:], RGBA[..., 1:]),
}


@pytest.mark.parametrize("given,expected", KINDS.values(), ids=KINDS.keys())
def test_array_kinds_come_back_as_given(given, expected):
    image = glarion.Image(given)
    back = image.array()
    assert back.shape == expected.shape and back.dtype == np.uint8 and back.flags.c_contiguous
    np.testing.assert_array_equal(back, expected)
    np.testing.assert_array_equal(np.asarray(image), expected)
    assert image.shape == expected.shape
    # The view is the buffer itself: always R, G, B.
    np.testing.assert_array_equal(image.view(), image.array()[..., :3] if expected.ndim == 3 else
                                  np.stack([expected] * 3, axis=2))


def test_grey_stays_grey_only_while_every_pixel_is():
    image = glarion.Image(GREY)
    assert image.add(10).mode == "grey" and image.array().shape == GREY.shape
    # Blending in a colour picture makes it a colour one.
    image.alpha_blend(glarion.Image(RGB), glarion.BlendOp.OVER, 0.5, 0.5)
    assert image.mode == "RGB" and image.array().shape == RGB.shape


def test_repr_equality_and_asarray_with_a_dtype():
    image = glarion.Image(RGB)
    assert repr(image) == "<glarion.Image 7x5 RGB>"
    assert repr(glarion.Image(RGBA)) == "<glarion.Image 7x5 RGBA>"
    assert repr(glarion.Image(GREY)) == "<glarion.Image 7x5 grey>"
    assert image == glarion.Image(RGB.copy()) and not (image != glarion.Image(RGB))
    assert image != glarion.Image(RGB).invert()
    assert image != glarion.Image(RGBA[..., :3]) and image != "picture"
    assert glarion.Image(RGBA) != glarion.Image(RGBA[..., :3])  # the alpha counts
    with pytest.raises(TypeError):
        hash(image)
    as_float = np.asarray(image, dtype=np.float32)
    assert as_float.dtype == np.float32
    np.testing.assert_array_equal(as_float, RGB.astype(np.float32))


@pytest.mark.parametrize("given", [RGB, RGBA, GREY], ids=["rgb", "rgba", "grey"])
def test_copies_and_pickles_are_equal_and_independent(given):
    image = glarion.Image(given)
    for other in [image.copy(), copy.copy(image), copy.deepcopy(image),
                  pickle.loads(pickle.dumps(image)), pickle.loads(pickle.dumps(image, protocol=5))]:
        assert other == image and other is not image
        np.testing.assert_array_equal(other.array(), given)
        other.invert()
        np.testing.assert_array_equal(image.array(), given)


def test_a_bad_pickle_state_is_refused():
    state = glarion.Image(RGB).__getstate__()
    for bad in [state[:5], (2,) + state[1:], state[:4] + (state[4][:-1],) + state[5:],
                (1, 5, 7, 2) + state[4:], (1, 0, 7, 3, b"", False)]:
        with pytest.raises(ValueError, match="pickled glarion.Image"):
            glarion.Image.__new__(glarion.Image).__setstate__(bad)


def test_images_cross_processes():
    images = [glarion.Image(RGB), glarion.Image(RGBA), glarion.Image(GREY)]
    expected = [i.copy().invert() for i in images]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        results = pool.map(operator.methodcaller("invert"), images)
    assert results == expected


def test_files_in_memory(tmp_path):
    image = glarion.Image(RGBA)
    buffer = io.BytesIO()
    image.save(buffer, format="png")
    assert buffer.getvalue() == image.encode("png")
    buffer.seek(0)
    assert glarion.Image.open(buffer) == image
    assert glarion.Image.decode(bytearray(image.encode("png"))) == image
    # A named file object takes its format from the name; a real file on disk.
    with open(tmp_path / "p.bmp", "wb") as f:
        glarion.Image(RGB).save(f)
    with open(tmp_path / "p.bmp", "rb") as f:
        assert glarion.Image.open(f) == glarion.Image(RGB)
    # quality and compression reach the encoders.
    big = glarion.open(CAT)
    assert len(big.encode("jpg", quality=20)) < len(big.encode("jpg", quality=95))
    assert len(big.encode("png", compression=9)) < len(big.encode("png", compression=0))


def test_saving_with_options_equals_the_tool(tmp_path):
    out = tmp_path / "tool.jpg"
    subprocess.run([TOOL, "--quality", "40", CAT, str(out)], check=True, capture_output=True)
    glarion.open(CAT).save(tmp_path / "module.jpg", quality=40)
    assert (tmp_path / "module.jpg").read_bytes() == out.read_bytes()


FILE_ERRORS = [
    (lambda: glarion.Image(RGB).save(io.BytesIO()), ValueError, "format="),
    (lambda: glarion.Image(RGB).encode("png", quality=101), ValueError, "0..100"),
    (lambda: glarion.Image(RGB).save("x.png", compression=10), ValueError, "0..9"),
    (lambda: glarion.Image(RGB).encode("nosuchformat"), glarion.ImageFileError, "nosuchformat"),
    (lambda: glarion.Image.open(io.StringIO("text")), TypeError, "binary"),
    (lambda: glarion.Image.decode(b"not a picture"), glarion.ImageFileError, "picture"),
]


@pytest.mark.parametrize("call,kind,text", FILE_ERRORS, ids=[t for _, _, t in FILE_ERRORS])
def test_file_errors(tmp_path, monkeypatch, call, kind, text):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(kind, match=text):
        call()
    assert os.listdir(tmp_path) == []


def tool_png(tmp_path, source, *tokens):
    out = tmp_path / "tool.png"
    subprocess.run([TOOL, str(source), str(out), *tokens], check=True, capture_output=True)
    return glarion.Image.open(out)


@pytest.mark.parametrize("call,tokens", [
    (lambda i: i.invert().median(), ["invert", "median"]),
    (lambda i: i.flip(FlipMode.HORIZONTAL), ["flip=horizontal"]),
    (lambda i: i.flip(FlipMode.BOTH).add(5), ["flip=both", "add=5"]),
    (lambda i: i.crop(1, 2, 3, 2).rotate(90), ["crop=1,2,3,2", "rotate=90"]),
    (lambda i: i.rotate(270).resize("250%", filter=glarion.ResizeFilter.LANCZOS3),
     ["rotate=270", "resize=250%,0,lanczos3"]),
], ids=["in place", "flip", "half turn", "crop and turn", "turn and resize"])
def test_alpha_is_carried_as_the_tool_carries_it(tmp_path, call, tokens):
    source = tmp_path / "rgba.png"
    glarion.Image(RGBA).save(source)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        result = call(glarion.Image.open(source))
    expected = tool_png(tmp_path, source, *tokens)
    assert result.mode == "RGBA" and result == expected


def test_resampling_drops_the_alpha_with_a_warning():
    image = glarion.Image(RGBA)
    with pytest.warns(glarion.ImageWarning, match="alpha channel is dropped: zoom_in"):
        image.zoom_in(2)
    assert image.mode == "RGB" and image.shape == (10, 14, 3)


COLOUR_RGB = np.random.default_rng(11).integers(0, 256, (6, 9, 3), dtype=np.uint8)
COLOUR_CASES = [
    (glarion.rgb_to_hsv, COLOUR_RGB),
    (glarion.rgb_to_hsl, COLOUR_RGB),
    (glarion.rgb_to_cmyk, COLOUR_RGB),
    (glarion.hsv_to_rgb, glarion.rgb_to_hsv(COLOUR_RGB)),
    (glarion.hsl_to_rgb, glarion.rgb_to_hsl(COLOUR_RGB).astype(np.float32)),
    (glarion.cmyk_to_rgb, glarion.rgb_to_cmyk(COLOUR_RGB[2:, ::-1])),
]


@pytest.mark.parametrize("fn,colours", COLOUR_CASES, ids=[f.__name__ for f, _ in COLOUR_CASES])
def test_colour_conversions_on_arrays_equal_the_scalar_ones(fn, colours):
    result = fn(colours)
    assert result.shape[:-1] == colours.shape[:-1]
    for index in np.ndindex(colours.shape[:-1]):
        scalar = fn(*(c.item() for c in colours[index]))
        assert tuple(result[index].tolist()) == scalar


@pytest.mark.parametrize("call,kind,text", [
    (lambda: glarion.rgb_to_hsv(COLOUR_RGB.astype(np.int64)), TypeError, "uint8"),
    (lambda: glarion.rgb_to_cmyk(COLOUR_RGB[..., :2]), ValueError, "3 channels"),
    (lambda: glarion.hsv_to_rgb(np.array([[10.0, 0.5, 0.5], [361.0, 0.5, 0.5]])), glarion.ColorRangeError,
     "HSV values out of range."),
], ids=["dtype", "channels", "range"])
def test_colour_array_errors(call, kind, text):
    with pytest.raises(kind, match=text):
        call()


def test_array_into_an_array_of_ones_own():
    out = np.zeros_like(RGBA)
    assert glarion.Image(RGBA).array(out=out) is out
    np.testing.assert_array_equal(out, RGBA)
    for bad in [np.zeros((7, 5, 4), np.uint8), np.zeros_like(RGB), np.zeros((5, 7, 4), np.int16),
                np.zeros((5, 14, 4), np.uint8)[:, ::2], read_only(RGBA)]:
        before = bad.copy()
        with pytest.raises(ValueError, match="out"):
            glarion.Image(RGBA).array(out=bad)
        np.testing.assert_array_equal(bad, before)


def test_every_operation_has_its_function_on_arrays_in_the_package_and_the_stub():
    import ast
    stub = os.path.join(os.path.dirname(glarion.__file__), "__init__.pyi")
    with open(stub) as f:
        functions = {n.name for n in ast.parse(f.read()).body if isinstance(n, ast.FunctionDef)}
    for name, _ in glarion._glarion._operations:
        assert callable(getattr(glarion, name)) and name in glarion.__all__ and name in functions, name


@pytest.mark.parametrize("call,tokens", [
    (lambda a: glarion.median(a), ["median"]),
    (lambda a: glarion.erode(a, passes=2), ["erode=2"]),
    (lambda a: glarion.alpha_blend(a, np.ascontiguousarray(a[::-1]), glarion.BlendOp.XOR, 0.8, 0.4),
     ["alphablend=FLIPPED,xor,0.8,0.4"]),
    (lambda a: glarion.apply_kernel(a, [[1, 2, 0], [-1, 3, 4]], anchor=(0, 0), divisor=7),
     ["applykernel=3,2,0,1,1,7,0,-1,3,4,1,2,0"]),
], ids=["median", "keyword", "picture as an array", "kernel as a list"])
def test_functions_on_arrays_equal_the_tool(tmp_path, call, tokens):
    rgb = glarion.open(CAT).array()
    flipped = tmp_path / "flipped.bmp"
    glarion.Image(np.ascontiguousarray(rgb[::-1])).save(flipped)
    out = tmp_path / "tool.bmp"
    tokens = [t.replace("FLIPPED", str(flipped)) for t in tokens]
    subprocess.run([TOOL, CAT, str(out), *tokens], check=True, capture_output=True)
    before = rgb.copy()
    np.testing.assert_array_equal(call(rgb), glarion.open(out).array())
    np.testing.assert_array_equal(rgb, before)  # the input is left alone


def test_functions_write_into_out_and_warn_as_the_methods():
    out = np.zeros_like(RGB)
    assert glarion.invert(RGB, out=out) is out
    np.testing.assert_array_equal(out, 255 - RGB)
    with pytest.raises(ValueError, match="out has shape"):
        glarion.zoom_in(RGB, 2, out=out)
    with pytest.warns(glarion.ImageWarning, match="zoom_out"):
        assert glarion.zoom_out(RGBA, 2).shape == (2, 3, 3)


def test_notes_of_the_image_layer_are_warnings_and_names_keep_their_bytes():
    with pytest.warns(glarion.ImageWarning, match="alpha"):
        glarion.Image(RGBA).encode("jpg")
    with pytest.raises(glarion.ImageFileError) as caught:
        glarion.Image.open(b"/nonexistent/x\xff.png")
    assert os.fsencode(str(caught.value)).startswith(b"/nonexistent/x\xff.png: ")
