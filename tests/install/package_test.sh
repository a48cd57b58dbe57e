#!/bin/sh
# The Debian package of a build folder: cpack -G DEB, then its file list
# (dpkg-deb -c) holds the program, the checker, the importer, the content, the desktop entry,
# the icons and the metadata, all under /usr, and it depends on Qt, the font packages and
# the toolkit's image-format and speech plugins, and recommends a Russian voice.
#   package_test.sh BUILD_DIR OUT_DIR APP_ID
set -eu
build=$1 out=$2 id=$3
rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 ||
  { cat "$out.log"; exit 1; }
set -- "$out"/marvik_*_*.deb
[ -f "$1" ] || { echo "no marvik_<version>_<arch>.deb in $out"; ls "$out"; exit 1; }
list=$(dpkg-deb -c "$1" | awk '{print $6}')
status=0
for want in ./usr/bin/marvik ./usr/bin/marvik-check-content ./usr/bin/marvik-import \
    ./usr/share/marvik/Texts/1-1.txt ./usr/share/marvik/Texts/40-20.txt \
    ./usr/share/marvik/Texts/comments.txt ./usr/share/marvik/Pic/ \
    ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/icons/hicolor/16x16/apps/$id.png ./usr/share/icons/hicolor/32x32/apps/$id.png \
    ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/icons/hicolor/64x64/apps/$id.png \
    ./usr/share/icons/hicolor/128x128/apps/$id.png ./usr/share/icons/hicolor/scalable/apps/$id.svg; do
  printf '%s\n' "$list" | grep -qxF "$want" || { echo "missing from the package: $want"; status=1; }
done
if printf '%s\n' "$list" | grep -q '^\./usr/share/marvik/Pic/.*\.gif$'; then :; else
  echo "no pictures in the package"; status=1
fi
if printf '%s\n' "$list" | grep -v '^\./usr/' | grep -qv '^\./$'; then
  echo "files outside /usr:"; printf '%s\n' "$list" | grep -v '^\./usr/'; status=1
fi
dpkg-deb -f "$1" Depends | grep -q 'libqt6widgets6' ||
  { echo "library dependencies not found: $(dpkg-deb -f "$1" Depends)"; status=1; }
# The fonts are loaded by their files, which no library dependency brings.
for font in fonts-wine fonts-dejavu-core; do
  dpkg-deb -f "$1" Depends | grep -qw "$font" ||
    { echo "font package $font not among the dependencies: $(dpkg-deb -f "$1" Depends)"; status=1; }
done
# The importer reads WebP through the toolkit's plugin, which no library dependency brings.
dpkg-deb -f "$1" Depends | grep -qw qt6-image-formats-plugins ||
  { echo "qt6-image-formats-plugins not among the dependencies: $(dpkg-deb -f "$1" Depends)"; status=1; }
# The toolkit's Russian words come from its translations, which no library brings.
dpkg-deb -f "$1" Depends | grep -qw qt6-translations-l10n ||
  { echo "qt6-translations-l10n not among the dependencies: $(dpkg-deb -f "$1" Depends)"; status=1; }
# The voice speaks through the toolkit's speech-dispatcher plugin; the Russian
# voice itself is recommended.
dpkg-deb -f "$1" Depends | grep -qw qt6-speech-speechd-plugin ||
  { echo "qt6-speech-speechd-plugin not among the dependencies: $(dpkg-deb -f "$1" Depends)"; status=1; }
dpkg-deb -f "$1" Depends | grep -qw libqt6texttospeech6 ||
  { echo "libqt6texttospeech6 not among the dependencies: $(dpkg-deb -f "$1" Depends)"; status=1; }
dpkg-deb -f "$1" Recommends | grep -qw speech-dispatcher-espeak-ng ||
  { echo "speech-dispatcher-espeak-ng not recommended: $(dpkg-deb -f "$1" Recommends)"; status=1; }
exit $status
