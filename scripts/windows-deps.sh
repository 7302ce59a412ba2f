#!/usr/bin/env bash
# Builds the Windows (x86_64-w64-mingw32, POSIX threads) static libraries the
# plug-in, the host and the tests link: libpng, OpenCV (core, imgproc, and
# imgcodecs with PNG only, for the host's and the tests' pictures), glbinding
# 2.1.1 and GoogleTest, from Debian's own source packages, into a cache folder
# outside the repository. Nothing is rebuilt while the cache matches this script.
#   bash scripts/windows-deps.sh [cache folder]   (default /var/cache/vorlith-win)
# The installed prefix is <cache>/prefix. The machine's own package sources
# are left alone: the source packages come through a private apt source list.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cache="${1:-${VORLITH_WIN_CACHE:-/var/cache/vorlith-win}}"
prefix="$cache/prefix"
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
jobs="${VORLITH_JOBS:-$(nproc)}"

stamp="$(cat "$0" "$toolchain" | sha256sum | cut -d' ' -f1)"
if [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$stamp" ]; then
  echo "Windows dependencies up to date in $prefix"
  exit 0
fi

mkdir -p "$cache"
rm -rf "$prefix" "$cache/build"
mkdir -p "$prefix" "$cache/build" "$cache/src"

# ---- the source packages, through a private apt configuration ---------------------
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d"
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
cat > "$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main
LIST
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir"
  -o "APT::Sandbox::User=root"
)
apt-get "${apt_opts[@]}" update -qq

fetch() {  # fetch <source package> : unpacks it under $cache/src, prints its folder
  local pkg="$1"
  # Downloaded files already there are checked and kept; the tree is unpacked afresh.
  (cd "$cache/src" && find . -maxdepth 1 -type d -name "$pkg-*" -exec rm -rf {} + &&
     apt-get "${apt_opts[@]}" source -qq "$pkg" >/dev/null)
  find "$cache/src" -maxdepth 1 -type d -name "$pkg-*" | head -n 1
}

cmake_cross=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DVORLITH_WIN_DEPS="$prefix"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=OFF
)

# ---- libpng (static), over libz-mingw-w64-dev's static zlib -------------------------
mingw_zlib=(-DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)
libpng_src="$(fetch libpng1.6)"
cmake -S "$libpng_src" -B "$cache/build/libpng" -G "Unix Makefiles" "${cmake_cross[@]}" "${mingw_zlib[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
cmake --build "$cache/build/libpng" -j "$jobs" >/dev/null
cmake --install "$cache/build/libpng" >/dev/null

# ---- OpenCV: core, imgproc and imgcodecs (PNG), nothing downloaded at configure time --
# Debian's source leaves out the bundled zlib and libpng; the static ones above stand in.
opencv_src="$(fetch opencv)"
cmake -S "$opencv_src" -B "$cache/build/opencv" -G "Unix Makefiles" "${cmake_cross[@]}" \
  -DBUILD_LIST=core,imgproc,imgcodecs \
  -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
  -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF -DBUILD_opencv_python2=OFF \
  -DBUILD_ZLIB=OFF "${mingw_zlib[@]}" \
  -DBUILD_PNG=OFF -DWITH_PNG=ON -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
  -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_OPENCL=OFF -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF \
  -DWITH_OPENEXR=OFF -DWITH_JPEG=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_JASPER=OFF \
  -DWITH_OPENJPEG=OFF -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF -DWITH_DSHOW=OFF -DWITH_MSMF=OFF \
  -DWITH_PROTOBUF=OFF -DWITH_QUIRC=OFF -DWITH_ADE=OFF -DWITH_VTK=OFF -DWITH_1394=OFF \
  -DWITH_DIRECTX=OFF -DWITH_OPENCL_D3D11_NV=OFF -DWITH_WIN32UI=OFF -DWITH_OPENMP=OFF \
  -DBUILD_WITH_STATIC_CRT=OFF -DOPENCV_GENERATE_PKGCONFIG=OFF -DOPENCV_ENABLE_NONFREE=OFF \
  -DCV_TRACE=OFF -DOPENCV_SKIP_PYTHON_LOADER=ON \
  -DOPENCV_DOWNLOAD_TRIES_LIST= >/dev/null
cmake --build "$cache/build/opencv" -j "$jobs" >/dev/null
cmake --install "$cache/build/opencv" >/dev/null

# ---- glbinding 2.1.1 --------------------------------------------------------------
glbinding_src="$(fetch glbinding)"
cmake -S "$glbinding_src" -B "$cache/build/glbinding" -G "Unix Makefiles" "${cmake_cross[@]}" \
  -DOPTION_BUILD_TESTS=OFF -DOPTION_BUILD_TOOLS=OFF -DOPTION_BUILD_EXAMPLES=OFF \
  -DOPTION_BUILD_DOCS=OFF -DOPTION_BUILD_GPU_TESTS=OFF -DOPTION_SELF_CONTAINED=OFF >/dev/null
cmake --build "$cache/build/glbinding" -j "$jobs" >/dev/null
cmake --install "$cache/build/glbinding" >/dev/null

# ---- GoogleTest ---------------------------------------------------------------------
googletest_src="$(fetch googletest)"
cmake -S "$googletest_src" -B "$cache/build/googletest" -G "Unix Makefiles" "${cmake_cross[@]}" \
  -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >/dev/null
cmake --build "$cache/build/googletest" -j "$jobs" >/dev/null
cmake --install "$cache/build/googletest" >/dev/null

echo "$stamp" > "$prefix/.stamp"
echo "Windows dependencies built into $prefix"
