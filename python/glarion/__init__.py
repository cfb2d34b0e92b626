"""The glarion image-processing component on numpy arrays.

Pictures are numpy arrays in numpy's own convention: H x W x 3, uint8, R, G, B,
first row at the top; H x W grey arrays and H x W x 4 RGBA arrays are taken
too, and come back as they went in (see Image).

    import glarion
    img = glarion.Image.open("cat.png")
    img.median().erode(2).sobel(vertical=True)
    img.save("edges.png")
    edges = img.array()
"""
from . import _glarion
from ._glarion import (
    BitmapConvertError,
    BitmapSizeError,
    BlendOp,
    ColorRangeError,
    Direction,
    Error,
    FlipMode,
    Image,
    ImageFileError,
    ImageWarning,
    KernelError,
    NoBitmapError,
    RangeError,
    ResizeFilter,
    __version__,
    cmyk_to_rgb,
    hsl_to_rgb,
    hsv_to_rgb,
    rgb_to_cmyk,
    rgb_to_hsl,
    rgb_to_hsv,
    set_thread_count,
    thread_count,
)


def _array_function(name, picture):
    """The function name(array, ..., out=None) of the method Image.name: the
    method on a copy of array, the result as a new array or in out. picture
    is the (position, keyword) of a parameter that takes an Image, where an
    array is taken too, or None."""
    method = getattr(Image, name)

    def function(array, *args, out=None, **kwargs):
        if picture is not None:
            index, keyword = picture
            if index < len(args) and not isinstance(args[index], Image):
                args = args[:index] + (Image(args[index]),) + args[index + 1:]
            elif keyword in kwargs and not isinstance(kwargs[keyword], Image):
                kwargs[keyword] = Image(kwargs[keyword])
        image = array.copy() if isinstance(array, Image) else Image(array)
        method(image, *args, **kwargs)
        return image.array() if out is None else image.array(out=out)

    function.__name__ = function.__qualname__ = name
    function.__module__ = __name__
    function.__doc__ = (f"{name}(array, ..., out=None): Image(array).{name}(...).array(), a new array, or the "
                        f"pixels written into out and out returned.\n\n{method.__doc__}")
    return function


for _name, _picture in _glarion._operations:
    globals()[_name] = _array_function(_name, _picture)
del _name, _picture


def open(file, max_pixels=None):  # noqa: A001 - the module's name for Image.open
    """Loads an image file (a path or a binary file object); the same as Image.open."""
    return Image.open(file) if max_pixels is None else Image.open(file, max_pixels)


__all__ = [name for name, _ in _glarion._operations] + [
    "BitmapConvertError", "BitmapSizeError", "BlendOp", "ColorRangeError", "Direction", "Error", "FlipMode",
    "Image", "ImageFileError", "ImageWarning", "KernelError", "NoBitmapError", "RangeError", "ResizeFilter", "cmyk_to_rgb", "hsl_to_rgb", "hsv_to_rgb",
    "open", "rgb_to_cmyk", "rgb_to_hsl", "rgb_to_hsv", "set_thread_count", "thread_count",
]
