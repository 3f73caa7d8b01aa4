#!/usr/bin/env bash
# Installs the build into a DESTDIR as a distribution would, checks the tree with the
# desktop's own validators, then moves the installed tree and starts the program there:
# it must still find its help file. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 1
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id=io.github.ringlore.Ringlore

DESTDIR="$work/dest" cmake --install "$build" --prefix /usr >"$work/install.log"
root="$work/dest/usr"
status=0
for piece in bin/ringlore bin/ringlore-tables share/ringlore/RINGLORE.HLP \
             share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
             share/icons/hicolor/scalable/apps/$id.svg \
             share/man/man1/ringlore.1 share/man/man1/ringlore-tables.1 share/doc/ringlore/LICENSE; do
    if [ ! -f "$root/$piece" ]; then
        echo "FAIL: $piece was not installed"
        status=1
    fi
done
[ $status -eq 0 ] || exit 1

desktop-file-validate "$root/share/applications/$id.desktop"
appstreamcli validate --no-net --explain "$root/share/metainfo/$id.metainfo.xml"
appstreamcli validate-tree --no-net "$work/dest"

# The desktop entry names the window class the program gives its windows.
grep -qx "StartupWMClass=Ringlore" "$root/share/applications/$id.desktop"
grep -qx "Exec=ringlore --desktop" "$root/share/applications/$id.desktop"

# Moved elsewhere, the installed program still finds its help beside its bin/.
mkdir -p "$work/elsewhere"
mv "$root" "$work/elsewhere/opt"
moved="$work/elsewhere/opt"
# A card in it: an empty table would greet the run with a box.
"$moved/bin/ringlore-tables" create "$work/CARDS.DB" >/dev/null
"$moved/bin/ringlore-tables" fill "$work/CARDS.DB" 1 >/dev/null
unset RINGLORE_HELP
out=$(cd "$work" && timeout 60 env QT_QPA_PLATFORM=offscreen RINGLORE_SELFTEST_MS=100 XDG_RUNTIME_DIR="$work" \
      XDG_CONFIG_HOME="$work" ASAN_OPTIONS=detect_leaks=0 "$moved/bin/ringlore" "$work/CARDS.DB")
expected="help: $moved/share/ringlore/RINGLORE.HLP"
if ! grep -qxF "$expected" <<<"$out"; then
    echo "FAIL: the moved program did not find its help file; it said:"
    echo "$out"
    exit 1
fi
echo "installed tree valid; help found at $moved/share/ringlore/RINGLORE.HLP"
