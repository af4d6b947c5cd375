#!/usr/bin/env bash
# Installs the build into a scratch root and checks it as a user would meet it: the files
# in their places, a valid desktop entry, the program working on a per-user copy, and a
# Debian package holding the same files.  Usage: check_install.sh <build-dir> <tst_installed>
set -euo pipefail
build=$1
driver=$2
skip=77
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
root=$scratch/root

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
app=$root/usr/libexec/tivor
for f in "$app/tivor" "$app/Tivor.mdb" "$app/help.chm" \
         "$root/usr/share/applications/tivor.desktop" \
         "$root/usr/share/icons/hicolor/"{16x16,32x32,48x48,256x256}/apps/tivor.png; do
    [ -e "$f" ] || { echo "missing: $f"; exit 1; }
done
[ "$(readlink "$root/usr/bin/tivor")" = ../libexec/tivor/tivor ] || { echo "bin/tivor is not the link"; exit 1; }
desktop-file-validate "$root/usr/share/applications/tivor.desktop"
echo "install layout and desktop entry: ok"

# Debian package: the same files.
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    (cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
    deb=$(ls "$scratch"/deb/tivor_*.deb)
    listing=$(dpkg-deb -c "$deb")
    for f in ./usr/libexec/tivor/tivor ./usr/libexec/tivor/Tivor.mdb ./usr/libexec/tivor/help.chm \
             ./usr/bin/tivor ./usr/share/applications/tivor.desktop \
             ./usr/share/icons/hicolor/256x256/apps/tivor.png; do
        grep -q " $f" <<<"$listing" || { echo "package lacks $f"; exit 1; }
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    grep -q libqt6widgets6 <<<"$depends" || { echo "package does not depend on Qt: $depends"; exit 1; }
    echo "package $(basename "$deb"): ok (Depends: $depends)"
fi

# The installed program as a user who cannot write to its folder.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v runuser >/dev/null || { echo "no runuser: cannot test as a plain user"; exit $skip; }
    id tivor-test >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin tivor-test
    as_user=(runuser -u tivor-test --)
fi
home=$scratch/home
mkdir -p "$home"
[ ${#as_user[@]} -gt 0 ] && chown tivor-test "$home"
cp "$driver" "$app/"
(cd "$home" && "${as_user[@]}" env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$app/$(basename "$driver")")
rm "$app/$(basename "$driver")"

# The real program, started through bin/tivor in a fresh home: it makes the user's copy.
home2=$scratch/home2
mkdir -p "$home2"
[ ${#as_user[@]} -gt 0 ] && chown tivor-test "$home2"
(cd "$home2" && "${as_user[@]}" env -u XDG_DATA_HOME HOME="$home2" QT_QPA_PLATFORM=offscreen \
    timeout 3 "$root/usr/bin/tivor") || [ $? -eq 124 ] || { echo "tivor did not keep running"; exit 1; }
cmp "$home2/.local/share/tivor/Tivor.mdb" "$app/Tivor.mdb"
echo "installed program on a per-user copy: ok"
