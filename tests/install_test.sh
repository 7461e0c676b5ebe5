#!/usr/bin/env bash
# An installed Nelvo, as a user gets it: `cmake --install` into a prefix,
# the prefix moved elsewhere, then `nelvo setup` and a first start from the
# moved tree, headless. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d /tmp/nelvo-install-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Nothing of the caller's session reaches the programs.
for v in $(env | sed -n 's/^\(NELVO[A-Z0-9_]*\)=.*/\1/p'); do unset "$v"; done
unset DISPLAY WAYLAND_DISPLAY XDG_DATA_HOME
export HOME=$work/home
mkdir -p "$HOME"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install"
}
mv "$work/prefix" "$work/moved"
prefix=$work/moved

for f in bin/nelvo libexec/nelvo/nelvo110 share/nelvo/DATA/CONFIG/DESKLINK.DAT \
  share/nelvo/DATA/FONTS/SYSTEM.FNT share/nelvo/DOCS/HELP.TXT share/applications/nelvo.desktop \
  share/icons/hicolor/32x32/apps/nelvo.png share/icons/hicolor/256x256/apps/nelvo.png \
  share/man/man1/nelvo.1.gz; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/nelvo.desktop" || fail "desktop entry"
fi
gzip -t "$prefix/share/man/man1/nelvo.1.gz" || fail "manual page"
# Each icon is as large as the folder it is in says (the PNG header's width
# and height, 32-bit big-endian).
for size in 32 64 128 256; do
  header=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/nelvo.png" | xargs)
  [ "$header" = "0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
    fail "the ${size}x${size} icon's header says $header"
done

version=$("$prefix/bin/nelvo" --version) || fail "nelvo --version exit code"
[[ "$version" == "nelvo (The Nelvo Graphical Shell) "[0-9]*.[0-9]*.[0-9]* ]] ||
  fail "nelvo --version said: $version"
# The shell's own version text says the same version.
# The whole output first: grep -q ends at its match, and the shell writing
# its last line into a closed pipe would fail the pipeline.
ver=$(NELVO_VIDEO=headless "$prefix/libexec/nelvo/nelvo110" /VER) || fail "nelvo110 /VER exit code"
grep -qx "Version ${version##* }" <<<"$ver" || fail "nelvo110 /VER is not version ${version##* }"
[ "$("$prefix/libexec/nelvo/nelvo110" --version)" = "nelvo110 ${version#nelvo }" ] ||
  fail "nelvo110 --version"
[[ "$("$prefix/bin/nelvo" --help)" == "Usage: nelvo setup"* ]] || fail "nelvo --help"

# setup from the moved tree: the programs and data beside the moved nelvo.
"$prefix/bin/nelvo" setup "$work/c" >"$work/setup.log" 2>&1 || {
  cat "$work/setup.log"
  fail "nelvo setup"
}
install=$work/c/NELVO
cmp -s "$install/NELVO110.EXE" "$prefix/libexec/nelvo/nelvo110" || fail "NELVO110.EXE"
cmp -s "$install/DATA/CONFIG/DESKLINK.DAT" "$prefix/share/nelvo/DATA/CONFIG/DESKLINK.DAT" ||
  fail "DESKLINK.DAT"

# The first start shows the tip of the day and no message about the links;
# then the user leaves.
cat >"$work/first.scr" <<'EOF'
wait 2
shot desktop.png
key Enter
wait 1
key e
wait 1
key y
EOF
code=0
NELVO_VIDEO=headless NELVO_SCRIPT=$work/first.scr NELVO_TEXTLOG=$work/text.log \
  "$prefix/bin/nelvo" run --root "$work/c" --home "$HOME" >"$work/run.log" 2>&1 || code=$?
[ "$code" -eq 1 ] || {
  cat "$work/run.log"
  fail "the cycle ended with $code, not 1"
}
grep -q ' Did you know?$' "$work/text.log" || fail "no tip of the day"
! grep -q 'Desktop links' "$work/text.log" || fail "a message about the desktop links"
grep -q ' Configuration$' "$work/text.log" || fail "no default links on the desktop"
[ -s "$work/desktop.png" ] || fail "no screenshot"
echo "install test: passed"
