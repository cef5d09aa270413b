#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

packages=(
    cmake make g++ pkg-config clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libxkbcommon-dev libgl-dev
    qt6-translations-l10n
    fonts-dejavu-core
    # smo-run: JSON, Student's t, model hashes; runs spread with GNU parallel and Slurm in tests
    nlohmann-json3-dev libboost-dev nettle-dev parallel slurm-wlm munge
    # runs on the counter-based generator (--generator philox): Random123's headers
    librandom123-dev
    # reports: the PDF's pages and text read back in tests, its pages rendered for the docs
    poppler-utils
    # installing: icons, manual pages, the Debian package, its validators and its start-up check
    librsvg2-bin scdoc groff-base dpkg-dev desktop-file-utils appstream appstream-util lintian
    xvfb xdotool
    qt6-qpa-plugins
    # the end-to-end tests: a desktop of their own, the accessibility bus and its robot
    openbox dbus dbus-daemon dbus-bin at-spi2-core python3-pyatspi x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
