#!/usr/bin/env bash
# cmake --install into a scratch prefix: the program, its library, the desktop file that
# routes karvo: links, the icon and the assets land where a desktop looks for them, and
# the installed program starts from there (its library found through its run path).
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

for file in bin/karvo lib/libkarvo_app.so share/applications/karvo.desktop \
            share/icons/hicolor/256x256/apps/karvo.png share/karvo/assets/tray_icon.png \
            share/karvo/assets/logo.png; do
  [[ -f "$prefix/$file" ]] || fail "$file is not installed"
done
desktop="$prefix/share/applications/karvo.desktop"
grep -qx 'Exec=karvo %u' "$desktop" || fail "the desktop file does not pass the link on"
grep -qx 'MimeType=x-scheme-handler/karvo;' "$desktop" || fail "no karvo: scheme handler"
grep -qx 'Icon=karvo' "$desktop" || fail "the desktop file names another icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "the desktop file does not validate"
fi

# Run from a copy of the tree moved elsewhere: the library must come from next to it, not
# from the build directory.
moved="$prefix/moved"
mkdir "$moved"
cp -r "$prefix/bin" "$prefix/lib" "$moved/"
library="$(ldd "$moved/bin/karvo" | awk '/libkarvo_app/ {print $3}')"
[[ "$library" == "$moved/bin/../lib/libkarvo_app.so" ]] || fail "library resolved to '$library'"
version="$(QT_QPA_PLATFORM=offscreen "$moved/bin/karvo" --version)"
[[ "$version" == Karvo\ * ]] || fail "the installed program printed '$version'"
echo "installed tree is complete: $version"
