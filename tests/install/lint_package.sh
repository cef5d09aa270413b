#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian, as a distribution does: no error and no
# warning may remain; the notes of lower levels are listed. Needs no root.
# Usage: lint_package.sh BUILD_DIR WORK_DIR
# Exit status 77 (skipped) where no Debian package can be built (no dpkg tools).
set -euo pipefail
build=$1
work=$2

for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing, so no Debian package can be built here; skipped"
        exit 77
    fi
done
command -v lintian >/dev/null || { echo "lintian is missing (scripts/install-deps.sh installs it)"; exit 1; }

rm -rf "$work"
mkdir -p "$work/out"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/smo-studio_*.deb)
echo "package: $(basename "${debs[0]}")"
# lintian warns on standard error when run as root; its tags come on standard output.
lintian --display-info --pedantic --fail-on error,warning "${debs[0]}" 2> >(grep -v 'root privileges' >&2)
echo "lintian: no errors, no warnings"
