#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch root and checks it as a user would meet it: the files
# in their places, a valid desktop entry, the program working on a per-user copy, and a
# Debian package holding the same files.  Usage: check_install.sh <build-dir> <tst_installed>
set -euo pipefail
build=$1
driver=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
root=$scratch/root

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
app=$root/usr/libexec/tivor
for f in "$app/tivor" "$app/Tivor.mdb" "$app/help.chm" "$app/Tivor.installed" \
         "$root/usr/share/applications/org.tivor.Tivor.desktop" \
         "$root/usr/share/metainfo/org.tivor.Tivor.metainfo.xml" \
         "$root/usr/share/doc/tivor/copyright" "$root/usr/share/doc/tivor/changelog.gz" \
         "$root/usr/share/man/man1/"{tivor,tivor-makedb}.1.gz "$app/tivor-makedb" \
         "$root/usr/share/icons/hicolor/"{16x16,32x32,48x48,256x256}/apps/tivor.png; do
    [ -e "$f" ] || { echo "missing: $f"; exit 1; }
done
for program in tivor tivor-makedb; do
    [ "$(readlink "$root/usr/bin/$program")" = ../libexec/tivor/$program ] ||
        { echo "bin/$program is not the link"; exit 1; }
done
# Through its link, tivor-makedb finds the Access reader beside its real self.
"$root/usr/bin/tivor-makedb" --from-access "$scratch/none.mdb" "$scratch/out.mdb" 2>&1 |
    grep -q "Access reader .* is missing" && { echo "bin/tivor-makedb does not find the Access reader"; exit 1; }
desktop-file-validate "$root/usr/share/applications/org.tivor.Tivor.desktop"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.tivor.Tivor.metainfo.xml"
else
    echo "note: appstreamcli is not installed; the AppStream file was not validated"
fi
echo "install layout, desktop entry and AppStream metadata: ok"

# Debian package: the same files.
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    (cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
    deb=$(ls "$scratch"/deb/tivor_*.deb)
    listing=$(dpkg-deb -c "$deb")
    for f in ./usr/libexec/tivor/tivor ./usr/libexec/tivor/Tivor.mdb ./usr/libexec/tivor/help.chm \
             ./usr/libexec/tivor/tivor-access-reader \
             ./usr/libexec/tivor/Tivor.installed ./usr/bin/tivor ./usr/bin/tivor-makedb \
             ./usr/libexec/tivor/tivor-makedb ./usr/share/man/man1/tivor.1.gz \
             ./usr/share/man/man1/tivor-makedb.1.gz ./usr/share/doc/tivor/changelog.gz \
             ./usr/share/applications/org.tivor.Tivor.desktop \
             ./usr/share/metainfo/org.tivor.Tivor.metainfo.xml ./usr/share/doc/tivor/copyright \
             ./usr/share/icons/hicolor/256x256/apps/tivor.png; do
        grep -q " $f" <<<"$listing" || { echo "package lacks $f"; exit 1; }
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    grep -q libqt6widgets6 <<<"$depends" || { echo "package does not depend on Qt: $depends"; exit 1; }
    unpacked=$scratch/unpacked
    dpkg-deb -x "$deb" "$unpacked"
    file "$unpacked/usr/libexec/tivor/tivor" | grep -q ", stripped" ||
        { echo "the packaged program is not stripped: $(file "$unpacked/usr/libexec/tivor/tivor")"; exit 1; }
    echo "package $(basename "$deb"): ok, $(du -k "$deb" | cut -f1) kB (Depends: $depends)"
fi

# The installed program, as root and as a user who cannot write to its folder: both work
# on their own copy. The plain user is the system's existing "nobody"; no user is made.
users=(self)
[ "$(id -u)" -eq 0 ] && users=(root nobody)
cp "$driver" "$app/"
for user in "${users[@]}"; do
    home=$scratch/home-$user
    mkdir -p "$home"
    as_user=()
    install -d -m 700 "$home/runtime"
    if [ "$user" = nobody ]; then
        chown -R nobody "$home"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    (cd "$home" && "${as_user[@]}" env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" \
        XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$app/$(basename "$driver")")
done
rm "$app/$(basename "$driver")"

# The real program, started through bin/tivor in a fresh home: it makes the user's copy.
home2=$scratch/home2
mkdir -p "$home2"
install -d -m 700 "$home2/runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$home2"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
(cd "$home2" && "${as_user[@]}" env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home2" \
    XDG_RUNTIME_DIR="$home2/runtime" QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/tivor") ||
    [ $? -eq 124 ] || { echo "tivor did not keep running"; exit 1; }
cmp "$home2/.local/share/tivor/Tivor.mdb" "$app/Tivor.mdb"
echo "installed program on a per-user copy: ok"
