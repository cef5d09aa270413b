#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg into a throw-away root whose database holds
# the host's own entries for the packages it depends on (so its dependencies are checked against
# what is really installed), runs both programs from there on an installed example, removes the
# package and checks that nothing of it is left.
# Usage: check_package.sh BUILD_DIR WORK_DIR EXAMPLES_DIR
# Exit status 77 (skipped) when not run as root: dpkg installs only as root.
set -euo pipefail
build=$1
work=$2
examples=$3
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "dpkg needs root; skipped (scripts/check-package-install.sh is the full check)"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/out"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/smo-studio_*.deb)
deb=${debs[0]}
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for needed in libqt6widgets6 libqt6charts6 libqt6gui6 libqt6core6 qt6-qpa-plugins qt6-translations-l10n; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || { echo "no dependency on $needed"; exit 1; }
done
# No maintainer scripts: the system's triggers refresh the menu, icon and MIME caches.
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qE 'preinst|postinst|prerm|postrm'; then
    echo "the package carries maintainer scripts"
    exit 1
fi

root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/available"
: >"$admin/status"
for p in $(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/|.*//; s/ //g'); do
    dpkg-query -s "$p" >>"$admin/status" || { echo "$p is not installed here"; exit 1; }
    echo >>"$admin/status"
    : >"$admin/info/$(dpkg-query -W -f='${binary:Package}' "$p").list"
done

dpkg --root="$root" --log=/dev/null -i "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
[ "$(dpkg --root="$root" -s smo-studio | sed -n 's/^Status: //p')" = "install ok installed" ]

# The package holds exactly what the install rules lay out.
(cd "$build" && DESTDIR="$work/destdir" cmake --install . --prefix /usr >/dev/null)
diff <(cd "$work/destdir" && find . -type f | sort) <(cd "$root" && find . -path ./var -prune -o -type f -print | sort)
diff <(dpkg --root="$root" -L smo-studio | sort) <(cd "$root" && find ./usr | sed 's/^\.//' | sort) >/dev/null ||
    { echo "dpkg -L differs from the files in the root"; exit 1; }

# Both installed programs work on an installed example: smo-run prints what the build's does.
usr="$root/usr"
diff <("$usr/bin/smo-run" "$usr/share/smo-studio/examples/mm1.qsf") \
     <("$build/src/cli/smo-run" "$examples/mm1.qsf")
"$usr/bin/smo-run" --help | grep -q -- '--factor'
# --report goes to the smo-report installed beside smo-run, on the package's dependencies.
"$usr/bin/smo-run" "$usr/share/smo-studio/examples/mm1.qsf" --report "$work/mm1.pdf" >/dev/null
[ "$(head -c 5 "$work/mm1.pdf")" = "%PDF-" ] || { echo "smo-run --report wrote no PDF"; exit 1; }
"$here/start_program.sh" "$usr/bin/smo-studio" "$usr/share/smo-studio/examples/tandem.qsf"

dpkg --root="$root" --log=/dev/null -r smo-studio >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log"; exit 1; }
left=$(cd "$root" && find . -path ./var -prune -o -print | grep -v '^\.$' || true)
[ -z "$left" ] || { echo "left after removal:"; echo "$left"; exit 1; }
dpkg --root="$root" -s smo-studio >/dev/null 2>&1 && { echo "still known to dpkg"; exit 1; }
echo "installed, ran and removed cleanly"
