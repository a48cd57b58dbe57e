#!/bin/sh
# The installed AppStream metadata passes `appstreamcli validate --pedantic`
# with no message but two: the application id's capital letters (the id the
# desktop entry, icons and window have carried since the first package) and,
# on validators older than AppStream 1.0, the <developer> tag they do not know
# yet (the app stores' linters require it). It also holds what the stores show:
# a developer, a licence, a content rating, a described release, screenshots.
# Every screenshot is one of docs/, which the home page's screenshots/ holds.
#   metainfo_test.sh METAINFO DOCS_DIR
set -eu
file=$1 docs=$2 status=0
out=$(appstreamcli validate --pedantic --no-net "$file" 2>&1) || {
  printf '%s\n' "$out"; exit 1; }
unexpected=$(printf '%s\n' "$out" | grep -E '^[EWIP]: ' |
  grep -vE ': cid-contains-uppercase-letter ' | grep -vE ': unknown-tag developer$' || true)
if [ -n "$unexpected" ]; then
  echo "appstreamcli validate --pedantic:"; printf '%s\n' "$unexpected"; status=1
fi
for want in '<developer id="[a-z.]+">' '<name>[^<]+</name>' '<project_license>[^<]+</project_license>' \
    '<content_rating type="oars-1.1"' '<release version="[0-9.]+" date="[0-9-]+">' \
    '<screenshot type="default">' 'screenshots/maximised-window.png' \
    'screenshots/todays-exam.png'; do
  grep -qE "$want" "$file" || { echo "not in the metadata: $want"; status=1; }
done
for shot in $(grep -oE 'screenshots/[^<]+' "$file" | sed 's,^screenshots/,,'); do
  [ -f "$docs/$shot" ] || { echo "screenshot $shot is not in docs/"; status=1; }
done
# A release says what it brought.
awk '/<release /,/<\/release>/' "$file" | grep -q '<description>' ||
  { echo "the release has no description"; status=1; }
exit $status
