#!/usr/bin/env bash
# Checks a built quorvex .deb: its metadata and contents, its desktop files as the validators read
# them, and its programs run from an unpacked copy with a fresh home, the store going to the
# user's data folder and never beside the programs.
set -euo pipefail

deb="${1:?usage: check-package.sh quorvex_VERSION_ARCH.deb}"
[ -f "$deb" ] || { echo "check-package: no package at $deb" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

info="$(dpkg-deb --info "$deb")"
for field in "Package: quorvex" "Depends:" "libqt6sql6-sqlite" "fonts-wqy-zenhei" "libqt6widgets6"; do
  grep -q "$field" <<<"$info" || fail "control data lacks \"$field\""
done

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/quorvex usr/bin/quorvex-cli usr/bin/quorvex-card \
         usr/share/applications/org.quorvex.Quorvex.desktop \
         usr/share/metainfo/org.quorvex.Quorvex.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.quorvex.Quorvex.svg \
         usr/share/icons/hicolor/48x48/apps/org.quorvex.Quorvex.png \
         usr/share/icons/hicolor/256x256/apps/org.quorvex.Quorvex.png \
         usr/share/quorvex/README.md; do
  [ -s "$work/root/$f" ] || fail "the package lacks $f"
done
desktop-file-validate "$work/root/usr/share/applications/org.quorvex.Quorvex.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.quorvex.Quorvex.metainfo.xml" >/dev/null

bin="$work/root/usr/bin"
for p in quorvex quorvex-cli quorvex-card; do
  "$bin/$p" --version | grep -q "^$p " || fail "$p --version"
done

# A user's first run: the store is made in the user's data folder.
mkdir -p "$work/home"
env -u QUORVEX_STORE -u XDG_DATA_HOME HOME="$work/home" QT_QPA_PLATFORM=offscreen \
  "$bin/quorvex-cli" card add --name check --width 64 --height 32 >/dev/null
[ -f "$work/home/.local/share/quorvex/set.qvd" ] || fail "the store is not in the user's data folder"
[ ! -e "$bin/set.qvd" ] || fail "the store was made beside the installed programs"

# The window opens on the virtual card, offscreen, and stays up until it is told to go.
env -u QUORVEX_STORE -u XDG_DATA_HOME HOME="$work/home" QT_QPA_PLATFORM=offscreen \
  "$bin/quorvex" >"$work/app.log" 2>&1 &
app=$!
sleep 3
kill -0 "$app" 2>/dev/null || { cat "$work/app.log" >&2; fail "quorvex did not stay up"; }
kill "$app"
wait "$app" 2>/dev/null || true

echo "check-package: $(basename "$deb") is whole and its programs run"
