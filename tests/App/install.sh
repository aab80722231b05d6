#!/usr/bin/env bash
# The installed tree: cmake --install --strip into a scratch prefix, moved elsewhere, runs from
# there (version, a whole launch offscreen with the installed resources and modules, never the
# build folder's), and its desktop files pass their own validators: desktop entry, AppStream,
# man page, the MIME types of saved projects and disc images as the desktop's file managers
# find them (Gio and the perl reader of xdg-utils alike).
set -euo pipefail
cmake_command=$1 build=$2 drives=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 700 "$scratch"
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

"$cmake_command" --install "$build" --prefix "$scratch/prefix" --strip >"$scratch/install.log"
# Runs from anywhere: the resources are found relative to the program.
mv "$scratch/prefix" "$scratch/moved"
tree=$scratch/moved
share=$tree/share

for file in bin/quillmar share/applications/quillmar.desktop \
    share/metainfo/org.quillmar.quillmar.metainfo.xml share/mime/packages/quillmar.xml \
    share/man/man1/quillmar.1 share/icons/hicolor/scalable/apps/quillmar.svg \
    share/quillmar/Resources/Strings/en/GUIMsgs.strings; do
    [ -f "$tree/$file" ] || fail "not installed: $file"
done
# The autorun files of MP3 CDs, the built program beside the text file, not its source.
for file in Autorun/autorun.inf Autorun/Play.exe; do
    [ -f "$share/quillmar/Resources/$file" ] || fail "not installed: $file"
done
[ ! -e "$share/quillmar/Resources/Autorun/play.c" ] || fail "play.c installed"
file "$share/quillmar/Resources/Autorun/Play.exe" | grep -q "PE32 executable (GUI) Intel 80386" ||
    fail "Play.exe is not a 32-bit Windows program"
for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/quillmar.png
    [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] ||
        fail "icon $png is not ${size}x${size}"
done

# --strip leaves the program and its modules without symbol tables.
for file in bin/quillmar lib/quillmar/quillmar_media.so lib/quillmar/quillmar_sound.so; do
    [ -f "$tree/$file" ] || fail "not installed: $file"
    file "$tree/$file" | grep -q ", stripped" || fail "$file is not stripped"
done

version=$(env -u DISPLAY "$tree/bin/quillmar" --version) || fail "--version ended with $?"
[[ "$version" =~ ^quillmar\ [0-9]+\.[0-9]+ ]] || fail "--version printed \"$version\""

home=$scratch/home
mkdir -m 700 "$home"
# launch TREE [FILES]: the whole launch offscreen, its diagnostics in $scratch/launch.log.
launch() {
    local from=$1
    shift
    env -u QUILLMAR_RESOURCES HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" \
        XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen QM_EMULATED_DRIVES="$drives" \
        "$from/bin/quillmar" --quit-after-launch "$@" 2>"$scratch/launch.log"
}
launch "$tree" || fail "--quit-after-launch ended with $? ($(cat "$scratch/launch.log"))"

# A live recording lists the sound inputs when its window opens, which loads the sound module:
# found beside the installed program, and, in a copy of the tree without its modules, not
# taken from the build folder either.
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">' \
    '<plist version="1.0">' '<dict>' '<key>Signature</key>' '<string>VYR PYQ 9988</string>' \
    '</dict>' '</plist>' >"$scratch/Recording.qmlive"
launch "$tree" "$scratch/Recording.qmlive" || fail "a live project ended with $?"
! grep -q "module" "$scratch/launch.log" ||
    fail "the installed modules were not taken: $(cat "$scratch/launch.log")"
cp -a "$tree" "$scratch/bare"
rm -r "$scratch/bare/lib/quillmar"
launch "$scratch/bare" "$scratch/Recording.qmlive" || fail "a live project without modules ended with $?"
grep -q "^sound: the module is not installed" "$scratch/launch.log" ||
    fail "a tree without its modules loaded one: $(cat "$scratch/launch.log")"

desktop-file-validate "$share/applications/quillmar.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.quillmar.quillmar.metainfo.xml" \
    >"$scratch/appstream.log" || fail "appstreamcli: $(cat "$scratch/appstream.log")"
page=$(MANWIDTH=80 man --warnings -l "$share/man/man1/quillmar.1" 2>"$scratch/man.log") ||
    fail "man -l ended with $?"
[ ! -s "$scratch/man.log" ] || fail "man warns: $(cat "$scratch/man.log")"
for heading in NAME SYNOPSIS OPTIONS ENVIRONMENT FILES "EXIT STATUS"; do
    grep -q "^$heading" <<<"$page" || fail "the man page has no $heading"
done

# The MIME types as a file manager finds them: the installed package in a scratch database.
update-mime-database "$share/mime" >"$scratch/mime.log" 2>&1 || fail "update-mime-database: $(cat "$scratch/mime.log")"
files=$scratch/files
mkdir "$files"
# A project as a new record saves it.
project='<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Signature</key>
	<string>VYR PYQ 9988</string>
</dict>
</plist>'
for name in "Holiday.qmdata" "Mix.qmaudio" "copy.cdcp" "Several.qmmulticopy" "no-extension"; do
    printf '%s\n' "$project" >"$files/$name"
done
printf '\x88\xcd\x77\xcd' >"$files/own-image"
head -c 1020 /dev/zero >>"$files/own-image"
cp "$files/own-image" "$files/disc.qrz"
printf 'Plain words.\n' >"$files/notes.txt"
genisoimage -quiet -o "$files/disc.iso" "$files/notes.txt" || fail "genisoimage ended with $?"
convert -size 4x4 xc:red "$files/picture.png" || fail "convert ended with $?"
printf 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' >"$files/disc.cue"
names=(Holiday.qmdata Mix.qmaudio copy.cdcp Several.qmmulticopy no-extension disc.qrz own-image
    disc.iso disc.cue notes.txt picture.png)
expected="Holiday.qmdata application/x-quillmar-data-cd
Mix.qmaudio application/x-quillmar-audio-cd
copy.cdcp application/x-quillmar-cd-copy
Several.qmmulticopy application/x-quillmar-multiple-cd-copy
no-extension application/xml
disc.qrz application/x-quillmar-disc-image
own-image application/x-quillmar-disc-image
disc.iso application/x-cd-image
disc.cue application/x-cue
notes.txt text/plain
picture.png image/png"
# Both readers of the database a desktop uses: Gio (GNOME, Qt) and the perl mimetype behind
# xdg-utils' generic path, which refuses the whole database if one magic rule is beyond it.
found=$(XDG_DATA_HOME="$share" XDG_DATA_DIRS=/usr/share /usr/bin/python3 - "$files" "${names[@]}" <<'PY'
import sys
from gi.repository import Gio
for name in sys.argv[2:]:
    info = Gio.File.new_for_path(sys.argv[1] + "/" + name).query_info(
        "standard::content-type", Gio.FileQueryInfoFlags.NONE, None)
    print(name, info.get_content_type())
PY
) || fail "the MIME query ended with $?"
[ "$found" = "$expected" ] || fail "MIME types (Gio):
$found
wanted:
$expected"
found=$(cd "$files" && for name in "${names[@]}"; do
    printf '%s %s\n' "$name" "$(XDG_DATA_HOME="$share" XDG_DATA_DIRS=/usr/share mimetype -b "$name" 2>&1)"
done)
[ "$found" = "$expected" ] || fail "MIME types (mimetype):
$found
wanted:
$expected"
# Every type the desktop entry names exists in the database or the system's.
mime_line=$(sed -n 's/^MimeType=//p' "$share/applications/quillmar.desktop")
IFS=';' read -ra types <<<"$mime_line"
for type in "${types[@]}"; do
    [ -f "$share/mime/$type.xml" ] || [ -f "/usr/share/mime/$type.xml" ] ||
        fail "the desktop entry names the unknown type $type"
done

((failures == 0)) && echo passed
exit $((failures > 0))
