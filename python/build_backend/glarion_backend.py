"""A PEP 517 build backend for the Python module, on the standard library
alone: CMake builds the module for the interpreter that runs the backend,
and the package folder it assembles becomes the wheel.

The CMake tree is build-wheel/<interpreter> in the source folder, kept
between builds; the config setting build-dir=PATH uses an existing tree
instead (one configured with GLARION_BUILD_PYTHON=ON, such as build/).
CMAKE_BUILD_PARALLEL_LEVEL sets the parallel jobs (default 4).
"""
import base64
import hashlib
import os
import re
import subprocess
import sys
import sysconfig
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NAME = "glarion"


def version():
    """The version project() gives in the top-level CMakeLists.txt."""
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"project\(glarion VERSION ([0-9.]+)", f.read())
    if not match:
        raise RuntimeError("CMakeLists.txt names no version in project()")
    return match.group(1)


def tag():
    """The wheel's tag for this interpreter: cp311-cp311-linux_x86_64."""
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{python}-{python}-{platform}"


def build_tree(config_settings):
    given = (config_settings or {}).get("build-dir")
    if given:
        return os.path.abspath(given), False
    key = hashlib.sha256(sys.executable.encode()).hexdigest()[:12]
    return os.path.join(SOURCE, "build-wheel", f"{sys.implementation.cache_tag}-{key}"), True


def cmake_build(config_settings):
    """Builds the module; returns the package folder CMake assembled."""
    tree, configure = build_tree(config_settings)
    if configure:
        subprocess.run(["cmake", "-S", SOURCE, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                        f"-DPython3_EXECUTABLE={sys.executable}", "-DGLARION_BUILD_PYTHON=ON",
                        "-DGLARION_BUILD_TESTS=OFF", "-DGLARION_BUILD_PROGRAMS=ON", "-DGLARION_BUILD_QT=OFF",
                        "-DGLARION_BUILD_DESIGNER=OFF", "-DGLARION_INSTALL=OFF"],
                       check=True, stdout=sys.stderr)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    subprocess.run(["cmake", "--build", tree, "--target", "glarion_python", "-j", jobs],
                   check=True, stdout=sys.stderr)
    return os.path.join(tree, "python", NAME)


def metadata():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    return (f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {version()}\n"
            "Summary: The glarion image-processing component on numpy arrays\n"
            "License: MIT\nRequires-Python: >=3.9\nRequires-Dist: numpy\n"
            "Description-Content-Type: text/markdown\n\n" + readme)


def dist_info():
    return f"{NAME}-{version()}.dist-info"


def write_dist_info(folder):
    """The .dist-info folder without RECORD (metadata preparation)."""
    path = os.path.join(folder, dist_info())
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "METADATA"), "w", encoding="utf-8") as f:
        f.write(metadata())
    return os.path.basename(path)


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def package_files(package):
    """(name in the wheel, bytes) of the built package."""
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    wanted = ["__init__.py", "__init__.pyi", "py.typed", f"_glarion{suffix}"]
    for name in wanted:
        path = os.path.join(package, name)
        if not os.path.exists(path):
            raise RuntimeError(f"the build made no {path}")
        with open(path, "rb") as f:
            yield f"{NAME}/{name}", f.read()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    package = cmake_build(config_settings)
    wheel = f"{NAME}-{version()}-{tag()}.whl"
    info = dist_info()
    files = list(package_files(package))
    files.append((f"{info}/METADATA", metadata().encode()))
    files.append((f"{info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: glarion_backend\n"
                                    f"Root-Is-Purelib: false\nTag: {tag()}\n").encode()))
    lines = [record_line(name, data) for name, data in files] + [f"{info}/RECORD,,"]
    files.append((f"{info}/RECORD", ("\n".join(lines) + "\n").encode()))
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel), "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files:
            z.writestr(name, data)
    return wheel


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return write_dist_info(metadata_directory)
