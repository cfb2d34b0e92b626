"""The glarion image-processing component on numpy arrays.

Pictures are numpy arrays in numpy's own convention: H x W x 3, uint8, R, G, B,
first row at the top (H x W grey arrays are taken as three equal channels).

    import glarion
    img = glarion.Image.open("cat.png")
    img.median().erode(2).sobel(vertical=True)
    img.save("edges.png")
    edges = img.array()
"""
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


def open(path, max_pixels=None):  # noqa: A001 - the module's name for Image.open
    """Loads an image file; the same as Image.open."""
    return Image.open(path) if max_pixels is None else Image.open(path, max_pixels)


__all__ = [
    "BitmapConvertError", "BitmapSizeError", "BlendOp", "ColorRangeError", "Direction", "Error", "FlipMode",
    "Image", "ImageFileError", "KernelError", "NoBitmapError", "RangeError", "ResizeFilter", "cmyk_to_rgb", "hsl_to_rgb", "hsv_to_rgb",
    "open", "rgb_to_cmyk", "rgb_to_hsl", "rgb_to_hsv", "set_thread_count", "thread_count",
]
