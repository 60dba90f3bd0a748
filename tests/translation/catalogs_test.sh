#!/usr/bin/env bash
# The translation template matches the sources, and every catalogue translates every text of it
# with placeholders that agree (msgfmt --check).
#   catalogs_test.sh SOURCE_DIR
set -uo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$top/scripts/update-pot.sh" "$work/tandrel.pot" || fail "xgettext failed"
if ! diff -u -I '^"POT-Creation-Date:' -I '^#: ' "$top/po/tandrel.pot" "$work/tandrel.pot" >"$work/pot.diff"; then
  fail "po/tandrel.pot is stale: run scripts/update-pot.sh"
  head -n 40 "$work/pot.diff"
fi

for po in "$top"/po/*.po; do
  language=$(basename "$po" .po)
  stats=$(msgfmt --check --statistics --output-file=/dev/null "$po" 2>&1) || fail "$language: msgfmt --check: $stats"
  case $stats in *fuzzy* | *untranslated*) fail "$language: $stats" ;; esac
  # Every text of the template, none left out (msgcmp also counts an untranslated one as missing).
  msgcmp "$po" "$top/po/tandrel.pot" 2>"$work/msgcmp.txt" || fail "$language: $(head -n 5 "$work/msgcmp.txt")"
  echo "$language: $stats"
done

[ "$failures" -eq 0 ] && echo "catalogs: ok"
exit $((failures > 0))
