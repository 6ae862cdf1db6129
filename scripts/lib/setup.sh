# Installs what a fresh Debian 12 machine lacks and builds the project.
# Sourced by scripts/run and scripts/test.
set -euo pipefail

KORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
KORVEL_BUILD=${KORVEL_BUILD:-$KORVEL_ROOT/build}

KORVEL_PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-httpserver-dev qt6-websockets-dev
  libhidapi-dev libcurl4-openssl-dev nlohmann-json3-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip imagemagick fonts-dejavu-core python3 openssl
  curl iproute2
  # Framepicker's overlay is tried under a window manager, with and without a
  # compositor, over a plain window; x11-utils reads window shapes and stacking.
  openbox xcompmgr x11-utils
  # ... and under Xfce's window manager, with its own compositor and with
  # picom, in a D-Bus session as Xfce runs it (dbus-run-session).
  xfwm4 picom dbus-daemon
)
# The fuzz build (scripts/fuzz): clang, its libFuzzer and sanitizer runtimes,
# and llvm-symbolizer for readable stacks.
KORVEL_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev llvm-14)

# korvel_install [PACKAGE...]: the project's packages, or the ones named.
korvel_install() {
  local wanted=("$@") missing=()
  [ ${#wanted[@]} -gt 0 ] || wanted=("${KORVEL_PACKAGES[@]}")
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

korvel_build() {
  cmake -S "$KORVEL_ROOT" -B "$KORVEL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${KORVEL_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
  cmake --build "$KORVEL_BUILD" --parallel "$(nproc)"
}

# Makes the programs started afterwards talk to emulated devices: the stand-in
# hidapi library (built with the tests) comes first on the library path, and
# KORVEL_EMULATOR_CONFIG (default: the bundled devices) says which devices.
korvel_use_emulator() {
  local standin="$KORVEL_BUILD/lib/hidapi-emulator"
  if [ ! -e "$standin/libhidapi-hidraw.so.0" ]; then
    echo "The device emulator is not built (it comes with the tests); using USB devices." >&2
    return 0
  fi
  export LD_LIBRARY_PATH="$standin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  export KORVEL_EMULATOR_CONFIG="${KORVEL_EMULATOR_CONFIG:-$KORVEL_BUILD/Resources/emulator/devices.json}"
}
