#!/usr/bin/env bash
# Builds Tandrel's Debian packages and checks them with lintian: scripts/package.sh OUTDIR
# The packages are built from a copy of the files git knows (committed or not, ignored files
# left out) in build-package/, so the work tree itself is not touched. The .deb files, the
# .changes file and lintian.txt land in OUTDIR. The test suite is not run by default, since
# scripts/test.sh runs it; set DEB_BUILD_OPTIONS yourself to change that.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ]; then
  echo "usage: scripts/package.sh OUTDIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)

"$top/scripts/install-deps.sh"

# A fixed folder inside the (ignored) build area, so repeated builds reuse the compiler cache.
stage="$top/build-package"
rm -rf "$stage"
mkdir -p "$stage/tandrel"
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar -c --null -T - -f -) | tar -x -C "$stage/tandrel"

export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-"nocheck parallel=2"}
if command -v ccache >/dev/null; then
  # debhelper gives the build a HOME of its own, so name the caller's cache explicitly.
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)} CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(ccache -k base_dir)}
fi
started=$SECONDS
(cd "$stage/tandrel" && dpkg-buildpackage -us -uc -b)
echo "package: built in $((SECONDS - started)) s"

changes=$(cd "$stage" && ls tandrel_*.changes)
(cd "$stage" && cp -- *.deb *.buildinfo "$changes" "$out/")

# lintian exits non-zero on any error; warnings must each be fixed or overridden with a reason.
status=0
lintian --info --display-info --pedantic --tag-display-limit 0 "$out/$changes" >"$out/lintian.txt" 2>&1 || status=$?
cat "$out/lintian.txt"
if grep -q '^W: ' "$out/lintian.txt"; then
  echo "package: lintian warnings above must be fixed or overridden" >&2
  status=1
fi
(cd "$out" && ls -l -- *.deb)
exit "$status"
