#!/usr/bin/env bash
# The full check of the Debian package on this system: `dpkg -i`, the menu entry, the model file
# type and the manual pages where the desktop looks for them, the installed program opening an
# example under a throw-away X server, then `dpkg -r` and nothing of it left.
# It changes the system (through sudo when not root), so `make test` does the same checks in a
# throw-away dpkg root instead; run this one by hand or on a disposable machine.
# Usage: scripts/check-package-install.sh [BUILD_DIR]   (builds the package first)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if dpkg-query -W -f='${Status}' smo-studio 2>/dev/null | grep -q 'install ok installed'; then
    echo "smo-studio is installed already; remove it first (dpkg -r smo-studio)"
    exit 1
fi
make package BUILD="$build" >/dev/null
debs=("$build"/smo-studio_*.deb)
deb=${debs[-1]}
echo "== dpkg -i $deb"
$sudo dpkg -i "$deb"

status=0
check() {
    if "$@" >/dev/null 2>&1; then echo "ok: $*"; else echo "FAILED: $*"; status=1; fi
}
check test -x /usr/bin/smo-studio
check test -x /usr/bin/smo-run
check desktop-file-validate /usr/share/applications/smo-studio.desktop
check appstream-util validate-relax --nonet /usr/share/metainfo/smo-studio.metainfo.xml
# The component id only draws a warning (not a reverse domain name), taken as a note here.
check appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    /usr/share/metainfo/smo-studio.metainfo.xml
check test -f /usr/share/doc/smo-studio/copyright
check test -f /usr/share/doc/smo-studio/changelog.gz
# The triggers of shared-mime-info and desktop-file-utils took the new file type and its program.
check grep -q 'application/x-smo-model:\*\.qsf' /usr/share/mime/globs2
check grep -q '^application/x-smo-model=.*smo-studio.desktop' /usr/share/applications/mimeinfo.cache
check man -w smo-run
check test -f /usr/share/icons/hicolor/48x48/apps/smo-studio.png
check /usr/bin/smo-run /usr/share/smo-studio/examples/mm1.qsf
check tests/install/start_program.sh /usr/bin/smo-studio /usr/share/smo-studio/examples/mm1.qsf

echo "== dpkg -r smo-studio"
$sudo dpkg -r smo-studio
check test ! -e /usr/bin/smo-studio
check test ! -e /usr/share/smo-studio
check test ! -e /usr/share/mime/packages/smo-studio.xml
check sh -c "! grep -q 'application/x-smo-model' /usr/share/mime/globs2"
check sh -c "! dpkg-query -W -f='\${Status}' smo-studio 2>/dev/null | grep -q installed"
[ $status -eq 0 ] && echo "the package installs, runs and removes cleanly" || echo "some checks failed"
exit $status
