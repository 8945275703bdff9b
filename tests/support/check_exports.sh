#!/bin/sh
# The shared library exports exactly what vorn.h declares, under the soname
# with the major version, and needs nothing but the C library.
#   check_exports.sh SHARED_LIBRARY HEADER C_COMPILER
set -e
library=$1
header=$2
cc=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-exports.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Every vorn_ name the header declares; comments are gone after preprocessing.
"$cc" -E -P -x c "$header" | grep -o '\bvorn_[A-Za-z0-9_]*' | sort -u > "$work/declared"
nm -D --defined-only "$library" | awk '{ print $NF }' | sort -u > "$work/exported"
if ! diff -u "$work/declared" "$work/exported"; then
    echo "the exported symbols (+) differ from the header's declarations (-)" >&2
    exit 1
fi

dynamic=$(readelf -d "$library")
echo "$dynamic" | grep -q 'SONAME.*\[libvorn\.so\.1\]' || { echo "soname is not libvorn.so.1" >&2; exit 1; }
needed=$(echo "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || { echo "needs more than the C library: $needed" >&2; exit 1; }
echo "$(wc -l < "$work/exported") symbols, all declared in the header; soname libvorn.so.1; needs $needed"
