#!/bin/sh
# tools/check-layers fails on each kind of fault it is there for, and passes
# a tree without one: small trees of launcher/ and support/ sources, and
# archives built from them for the calls.
#   check_layers_faults.sh CHECK_LAYERS C++_COMPILER
set -e
check=$1
cxx=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/check-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# A clean tree: app/ on window/ on core/, and the library below.
tree() {
    rm -rf "$work/src"
    mkdir -p "$work/src/launcher/core" "$work/src/launcher/window" "$work/src/launcher/app" \
        "$work/src/support"
    printf '#include "vorn.h"\nint core_fn(void);\n' > "$work/src/launcher/core/paths.h"
    printf '#include "core/paths.h"\nint core_fn(void) { return vorn_fn(); }\n' \
        > "$work/src/launcher/core/paths.cpp"
    printf '#include "core/paths.h"\nint window_fn(void);\n' > "$work/src/launcher/window/view.h"
    printf '#include "window/view.h"\nint window_fn(void) { return core_fn(); }\n' \
        > "$work/src/launcher/window/view.cpp"
    printf '#include "window/view.h"\nint main(void) { return window_fn(); }\n' \
        > "$work/src/launcher/app/main.cpp"
    printf 'int vorn_fn(void);\n' > "$work/src/support/vorn.h"
    printf '#include "vorn.h"\nint vorn_fn(void) { return 0; }\n' > "$work/src/support/vorn_fn.cpp"
}

# The archives of the tree: one for the launcher, one for the library.
archives() {
    rm -f "$work"/*.o "$work"/*.a
    for source in "$work"/src/launcher/*/*.cpp; do
        "$cxx" -c -I"$work/src/launcher" -I"$work/src/support" "$source" \
            -o "$work/$(basename "$source").o"
    done
    ar rc "$work/liblauncher.a" "$work"/*.cpp.o
    rm -f "$work"/*.cpp.o
    for source in "$work"/src/support/*.cpp; do
        "$cxx" -c -I"$work/src/support" "$source" -o "$work/$(basename "$source").o"
    done
    ar rc "$work/libvorn.a" "$work"/*.cpp.o
}

# expect WHAT TEXT [ARCHIVES]: the check fails and says TEXT.
expect() {
    what=$1
    text=$2
    shift 2
    if "$check" "$work/src" "$@" > "$work/out" 2>&1; then
        echo "FAIL: $what: the check passed" >&2
        failed=1
    elif ! grep -qF -- "$text" "$work/out"; then
        echo "FAIL: $what: the check did not say \"$text\":" >&2
        cat "$work/out" >&2
        failed=1
    else
        echo "ok: $what"
    fi
}

tree
archives
if "$check" "$work/src" "$work/liblauncher.a" "$work/libvorn.a" > "$work/out" 2>&1; then
    echo "ok: a clean tree passes"
else
    echo "FAIL: a clean tree fails:" >&2
    cat "$work/out" >&2
    failed=1
fi

tree
printf '#include "window/view.h"\n' >> "$work/src/launcher/core/paths.cpp"
expect "an include from a higher layer" \
    "launcher/core/paths.cpp: includes launcher/window/view.h from window/, a layer above core/"

tree
printf '#include "window/view.h"\n' > "$work/src/launcher/window/list.h"
printf '#include "window/list.h"\n' >> "$work/src/launcher/window/view.h"
expect "two headers of one layer that include each other" \
    "includes in a loop: launcher/window/list, launcher/window/view"

tree
printf '#include <gtk/gtk.h>\n' >> "$work/src/launcher/core/paths.cpp"
expect "the toolkit in core/" "includes <gtk/gtk.h>, which core/ may not use"

tree
printf 'int x;\n' > "$work/src/support/vorn_secret.h"
printf '#include "vorn_secret.h"\n' >> "$work/src/launcher/window/view.cpp"
expect "a header of the library's inside" "includes the library's vorn_secret.h"

tree
printf 'int stray;\n' > "$work/src/launcher/stray.cpp"
expect "a source outside the layers" "launcher/stray.cpp: not in a layer's folder"

# Calls that no include shows: a declaration of its own, then the archives.
tree
printf 'int window_fn(void);\nint up(void) { return window_fn(); }\n' \
    >> "$work/src/launcher/core/paths.cpp"
archives
expect "a call into a higher layer" \
    "launcher/core/paths calls window_fn() of launcher/window/view" \
    "$work/liblauncher.a" "$work/libvorn.a"

tree
printf 'int vorn_back(void);\nint vorn_call(void) { return vorn_back(); }\n' \
    > "$work/src/support/vorn_call.cpp"
printf 'int vorn_call(void);\nint vorn_back(void) { return vorn_call(); }\n' \
    > "$work/src/support/vorn_back.cpp"
archives
expect "two library files that call each other" \
    "calls in a loop: support/vorn_back, support/vorn_call" "$work/liblauncher.a" "$work/libvorn.a"

exit $failed
