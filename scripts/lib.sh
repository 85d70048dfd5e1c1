# What the project's scripts and shell tests share; sourced, never run.

# Installs the Debian packages of the list that are missing (with sudo when
# not root).
mozaika_install_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# The build folder of a configure preset, as CMakePresets.json names it.
mozaika_build_folder() {
  cmake -DPRESET="$1" -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/preset_folder.cmake"
}

# Qt 6 and libjpeg-turbo for Windows: MOZAIKA_WINDOWS_PREFIX when set, else
# the prefix shared beside the project (shared/windows/prefix, in the
# project's folder's parent or further up). Exported for CMake and Wine.
mozaika_windows_prefix() {
  if [ -z "${MOZAIKA_WINDOWS_PREFIX:-}" ]; then
    local dir
    dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    while [ ! -d "$dir/shared/windows/prefix" ] && [ "$dir" != / ]; do dir=$(dirname "$dir"); done
    MOZAIKA_WINDOWS_PREFIX=$dir/shared/windows/prefix
  fi
  export MOZAIKA_WINDOWS_PREFIX
}

# Wine quiet, offering no .NET or HTML engine downloads, and keeping the
# Start-menu entries its installs make inside its prefix (by default Wine
# copies them, with their icons, into the desktop's own menus).
mozaika_wine_settings() {
  export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
}

# A test's tools, or a clear word of which is missing and what installs it.
mozaika_require_tools() {
  local name=$1 installer=$2 tool
  shift 2
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing ($installer installs it)" >&2; exit 1; }
  done
}

# A test's work folder ($work), removed at exit once every program whose
# number is in `pids` is ended.
mozaika_work_folder() {
  work=$(mktemp -d)
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
}

# A run-time folder of a test's own (Qt and Wayland want one), inside `work`.
mozaika_runtime_folder() {
  export XDG_RUNTIME_DIR="$1/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}
