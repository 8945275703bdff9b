#!/bin/sh
# Unpacks the three Debian packages into a throwaway root, checks what each
# holds and depends on, and builds two games against what they hold: one in
# C99 with pkg-config, one in C++17 with the CMake package (linked statically
# and against the shared library). The root lies where the packages' paths
# never pointed, so the pkg-config file and the CMake package are used moved.
#   check_packages.sh PACKAGE_DIR SOURCE_DIR
set -e
packages=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

deb() {
    set -- "$packages/$1"_*.deb "$packages/$1"_*.ddeb
    for file; do
        [ -f "$file" ] && { echo "$file"; return; }
    done
    echo "no package $1" >&2
    exit 1
}
version=$(dpkg-deb -f "$(deb libvorn1)" Version)

# package, then a file it must hold (links included)
while read -r package file; do
    dpkg-deb -c "$(deb "$package")" | awk '{ print $6 }' | grep -qx "\./$file" ||
        fail "$package lacks /$file"
done <<END
tharnax-launcher usr/bin/tharnaxlaunch
tharnax-launcher usr/lib/tharnaxlaunch/tharnaxlaunch
tharnax-launcher usr/lib/tharnaxlaunch/tharnaxlaunch.glade
tharnax-launcher usr/lib/tharnaxlaunch/pixmaps/backdrop.xpm
tharnax-launcher usr/lib/tharnaxlaunch/pixmaps/2x/backdrop.xpm
tharnax-launcher usr/lib/tharnaxlaunch/pixmaps/de/play.xpm
tharnax-launcher usr/lib/tharnaxlaunch/pixmaps/fr/2x/play.xpm
tharnax-launcher usr/lib/tharnaxlaunch/locale/de/LC_MESSAGES/tharnaxlaunch.mo
tharnax-launcher usr/lib/tharnaxlaunch/locale/es/LC_MESSAGES/tharnaxlaunch.mo
tharnax-launcher usr/lib/tharnaxlaunch/locale/fr/LC_MESSAGES/tharnaxlaunch.mo
tharnax-launcher usr/share/applications/tharnaxlaunch.desktop
tharnax-launcher usr/share/icons/hicolor/48x48/apps/tharnaxlaunch.png
tharnax-launcher usr/share/metainfo/com.example.vorn.tharnaxlaunch.metainfo.xml
tharnax-launcher usr/share/man/man6/tharnaxlaunch.6.gz
tharnax-launcher usr/share/doc/tharnax-launcher/copyright
libvorn1 usr/lib/libvorn.so.1
libvorn1 usr/lib/libvorn.so.$version
libvorn1 usr/share/doc/libvorn1/copyright
libvorn-dev usr/include/vorn.h
libvorn-dev usr/lib/libvorn.a
libvorn-dev usr/lib/libvorn.so
libvorn-dev usr/lib/pkgconfig/vorn.pc
libvorn-dev usr/lib/cmake/vorn/vornConfig.cmake
libvorn-dev usr/share/man/man3/vorn.3.gz
libvorn-dev usr/bin/vorn-symbolize
libvorn-dev usr/share/man/man1/vorn-symbolize.1.gz
libvorn-dev usr/share/doc/libvorn-dev/copyright
END

# package, then a dependency its Depends field must name
while read -r package dependency; do
    dpkg-deb -f "$(deb "$package")" Depends | tr ',' '\n' | sed 's/^ *//' |
        grep -qx "$dependency" || fail "$package does not depend on $dependency"
done <<END
tharnax-launcher libgtk2.0-0 (>= [0-9.]*)
tharnax-launcher libglade2-0 (>= .*)
libvorn1 libc6 (>= [0-9.]*)
libvorn-dev libvorn1 (= $version)
libvorn-dev libdw1 (>= [0-9.]*)
END
# Game controllers: SDL2, opened at run time.
dpkg-deb -f "$(deb tharnax-launcher)" Recommends | grep -qx "libsdl2-2.0-0" ||
    fail "the launcher does not recommend libsdl2-2.0-0"
# The launcher carries the library inside; it needs no libvorn1.
dpkg-deb -f "$(deb tharnax-launcher)" Depends | grep -q libvorn && fail "the launcher depends on libvorn"

for package in tharnax-launcher libvorn1 libvorn-dev; do
    dpkg-deb -x "$(deb "$package")" "$root"
done

# The menu entry and the software centres' description speak every language
# of the launcher.
for language in $(sed '/^#/d' "$source/po/LINGUAS"); do
    for key in Name GenericName Comment Keywords; do
        grep -q "^$key\[$language\]=" "$root/usr/share/applications/tharnaxlaunch.desktop" ||
            fail "the desktop entry has no $key[$language]"
    done
    grep -q "<summary xml:lang=\"$language\">" \
        "$root/usr/share/metainfo/com.example.vorn.tharnaxlaunch.metainfo.xml" ||
        fail "the metainfo has no summary in $language"
done
libdir=$root/usr/lib
home=$work/home
mkdir -p "$home"

# The debug-symbol packages hold the debug file of each stripped binary under
# its build-id, and nothing else.
while read -r package binary; do
    id=$(readelf -n "$root/$binary" | sed -n 's/.*Build ID: //p')
    [ -n "$id" ] || { fail "/$binary has no build-id"; continue; }
    debug_file=usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
    contents=$(dpkg-deb -c "$(deb "$package")" | awk '{ print $6 }' | grep -v '/$')
    echo "$contents" | grep -qx "\./$debug_file" || fail "$package lacks /$debug_file for /$binary"
    echo "$contents" | grep -v '^\./usr/lib/debug/' | grep -v '^\./usr/share/doc/' | grep -q . &&
        fail "$package holds more than debug files: $contents"
    readelf -S "$root/$binary" | grep -q '\.debug_info' && fail "/$binary is not stripped"
done <<END
tharnax-launcher-dbgsym usr/lib/tharnaxlaunch/tharnaxlaunch
libvorn1-dbgsym usr/lib/libvorn.so.1
END

# C99 with pkg-config: links the shared library.
flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs vorn)
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/c_game" "$source/tests/support/game_probe.c" \
    $flags
readelf -d "$work/c_game" | grep -q 'NEEDED.*\[libvorn\.so\.1\]' || fail "the C game is not linked to libvorn.so.1"
out=$(HOME=$home LD_LIBRARY_PATH=$libdir "$work/c_game")
echo "$out" | grep -qx "Tharnax test game 1.4.0|$work|$home/.vorn/tharnax|x86" ||
    fail "the C game printed: $out"
LD_LIBRARY_PATH=$libdir ldd "$work/c_game" | grep -q "libvorn.so.1 => $libdir/libvorn.so.1" ||
    fail "the C game does not load the packaged library"

# A crash inside the installed library: its report symbolizes to the
# library's function and source line with the debug package.
dpkg-deb -x "$(deb libvorn1-dbgsym)" "$work/debug"
HOME=$home PATH=/usr/bin:/bin LD_LIBRARY_PATH=$libdir "$work/c_game" library-segv 2>/dev/null || true
report=$home/.vorn/tharnax/stack-trace.txt
grep -q "/libvorn\.so\.1" "$report" || fail "the report names no libvorn.so.1: $(cat "$report")"
symbolized=$("$root/usr/bin/vorn-symbolize" --debug-dir "$work/debug/usr/lib/debug" "$report")
echo "$symbolized" | grep -Eq ' vorn_getinistring at .*/support/[a-z_]+\.cpp:[0-9]+$' ||
    fail "the library's crash symbolized as: $symbolized"
without=$("$root/usr/bin/vorn-symbolize" "$report" 2>/dev/null)
echo "$without" | grep -q 'vorn_getinistring at ' && fail "symbolized without the debug package: $without"

# C++17 with the CMake package, as vorn::vorn and as vorn::vorn_shared.
cmake -S "$source/tests/packaging/cxx_game" -B "$work/cxx_build" -DCMAKE_PREFIX_PATH="$root/usr" \
    -DEXPECTED_VERSION="$version" > "$work/cmake.log" || { cat "$work/cmake.log"; exit 1; }
grep -q "vorn $version from $libdir/cmake/vorn" "$work/cmake.log" ||
    fail "the CMake package was not found in the root: $(grep 'vorn ' "$work/cmake.log")"
cmake --build "$work/cxx_build" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
for game in game_static game_shared; do
    binary=$work/cxx_build/$game
    linked=no
    readelf -d "$binary" | grep -q 'NEEDED.*\[libvorn\.so\.1\]' && linked=yes
    [ "$game:$linked" = game_static:no ] || [ "$game:$linked" = game_shared:yes ] ||
        fail "$game: linked to libvorn.so.1: $linked"
    out=$(HOME=$home LD_LIBRARY_PATH=$libdir "$binary" --level 3 | tail -n 1)
    echo "$out" | grep -qx "Tharnax C++ game 1.4.0|$work/cxx_build|$home/.vorn/tharnax|level 3|$version" ||
        fail "$game printed: $out"
done

[ "$failures" -eq 0 ] || exit 1
echo "packages $version: contents and dependencies as expected; C99 and C++17 games built and ran"
