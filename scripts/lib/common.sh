# Shared by the scripts: the packages Marlwick needs and installing the missing ones.
# shellcheck shell=bash

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
  libsecret-1-dev libsodium-dev libfontconfig-dev libhamlib-dev
)
RUN_PACKAGES=(
  xvfb xauth x11-utils fonts-ipafont-gothic fonts-ipafont-mincho python3
  gnome-keyring dbus dbus-daemon dbus-bin
)
TEST_PACKAGES=(
  libgtest-dev googletest libbenchmark-dev imagemagick util-linux
  openbox xdotool
  clang clang-format libclang-rt-dev llvm
  ibus ibus-mozc
  wsjtx libhamlib-utils
)
# The Debian package and its checks (packaging/build-deb, tests/package).
PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils librsvg2-bin)
# The Windows tree: mingw-w64, Wine to run its tests, GoogleTest's sources (scripts/build-win32).
WIN32_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 googletest)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs every named package that is not installed yet.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
}

# Chromium's sandbox cannot run as root; the scripts (never the program) turn it off then.
web_engine_env() {
  if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-gpu --disable-background-networking --disable-component-update"
}

# Configures build/ and builds the given targets (everything when none are named).
build_marlwick() {
  cmake --preset dev >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build --preset dev --target "$@"
  else
    cmake --build --preset dev
  fi
}
