#!/bin/sh
# lintian finds no errors in the Debian packages, and every warning it gives is
# one the README lists with its reason; the desktop entry and the AppStream
# metainfo pass their validators.
#   lint_packages.sh PACKAGE_DIR README
set -e
packages=$1
readme=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-lint.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# lintian warns that it runs as root, which make test does; that is all.
status=0
lintian --fail-on error "$packages"/*.deb > "$work/lintian" 2>&1 || status=$?
cat "$work/lintian"
[ "$status" -eq 0 ] || {
    echo "FAILED: lintian reports errors" >&2
    failures=$((failures + 1))
}
for tag in $(sed -n 's/^W: [^ ]* \([^ ]*\).*/\1/p' "$work/lintian" | sort -u); do
    grep -q "\`$tag\`" "$readme" || {
        echo "FAILED: lintian warning $tag is not listed in the README" >&2
        failures=$((failures + 1))
    }
done

dpkg-deb -x "$packages"/tharnax-launcher_*.deb "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop || {
    echo "FAILED: desktop-file-validate" >&2
    failures=$((failures + 1))
}
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml || {
    echo "FAILED: appstreamcli validate" >&2
    failures=$((failures + 1))
}
[ "$failures" -eq 0 ]
