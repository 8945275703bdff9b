#!/bin/sh
# Installs the library into a temporary prefix and builds a C99 game against
# it with pkg-config and the plain C compiler, as a game's own build would.
#   build_c_game.sh BUILD_DIR GAME_SOURCE
set -e
build=$1
source=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vorn-prefix.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pc_dir=$(dirname "$(find "$prefix" -name vorn.pc)")
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs vorn)
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$prefix/game" "$source" $flags
# pkg-config links the shared library, which is not in the loader's path here.
HOME=$prefix PATH=/usr/bin:/bin LD_LIBRARY_PATH=$(dirname "$pc_dir") "$prefix/game" > "$prefix/out"
grep -q "^Tharnax test game 1.4.0|$prefix|$prefix/.vorn/tharnax|x86\$" "$prefix/out"
# The crash report reader comes with the library.
"$prefix/bin/vorn-symbolize" --help | grep -q "^Usage: vorn-symbolize \[--debug-dir DIR\]... REPORT"
echo "built and ran a C99 game against $prefix"
