#!/bin/sh
# Writes the translation template po/tandrel.pot (or the file given) from every text the sources
# mark with Tr::tr, Tr::trn or Tr::trNoop. Run it after changing a user-visible text, then
# merge the catalogues: msgmerge --update po/LANG.po po/tandrel.pot
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/po/tandrel.pot}
cd "$top"
find actions companion extension hosts images platform settings storage -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$out.files"
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trn:1,2 --keyword=trNoop \
  --add-comments=TRANSLATORS: --package-name=tandrel --msgid-bugs-address=maintainers@users.noreply.c-seed-27c3a082.example \
  --files-from="$out.files" --output="$out"
rm -f "$out.files"
