# Debian packages the project builds on, in one place. Sourced by the scripts.
# help2man writes the manual page from the tool's --help, groff renders it
# for its check; doxygen writes the API reference; pkgconf builds the
# consumer check against glarion.pc.
# The image-file library decodes and encodes through libspng, libjpeg-turbo,
# libtiff, libwebp and giflib, with metadata through libexiv2; Qt's image
# plugins only write some of the tests' fixtures.
# python3-venv and python3-pip build and install the Python wheel in a virtual
# environment in the tests; python3-dask and python3-distributed run the dask
# example on a LocalCluster.
# qt6-tools-dev brings the Designer plugin interface and QUiLoader; their CMake
# files need Qt's OpenGL ones, which only libqt6opengl6-dev installs.
GLARION_PACKAGES=(
  build-essential cmake
  qt6-base-dev qt6-base-dev-tools libqt6test6
  qt6-tools-dev libqt6opengl6-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils imagemagick xdg-utils openbox xdotool
  fonts-dejavu-core fonts-dejavu-extra
  clang-14 libclang-rt-14-dev
  help2man groff-base doxygen
  pkgconf zlib1g-dev libspng-dev libexiv2-dev libtiff-dev libjpeg62-turbo-dev libwebp-dev libgif-dev
  qt6-image-formats-plugins
  pybind11-dev python3-dev python3-numpy python3-pytest python3-venv python3-pip
  python3-dask python3-distributed
  libopencv-dev python3-pil
)
# libopencv-dev and python3-pil are for the tests alone: Resize and Grey are
# compared with OpenCV's resize and Pillow's, pixel by pixel.
# scripts/package: debhelper builds the Debian packages (debian/control's
# Build-Depends are the packages above), lintian checks them, debootstrap
# makes the clean root they are tried in.
GLARION_PACKAGE_TOOLS=(dpkg-dev debhelper dh-python lintian debootstrap)
# The benchmark comparison needs OpenCV; the tool's benchmark runs vips beside it
# (ImageMagick is in the list above).
GLARION_BENCH_PACKAGES=(libvips-tools python3-opencv)

# Installs whichever of the given packages are missing (sudo when not root).
glarion_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
