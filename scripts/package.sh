#!/usr/bin/env bash
# Builds Tandrel's Debian packages and checks them with lintian:
#   scripts/package.sh OUTDIR [--release bookworm|trixie|sid]
# Without --release, or given the running release, the packages are built here for it; given
# another, they are built inside a clean root of that release (scripts/release-root.sh, kept in
# build-roots/ between runs; needs root). The packages are built from a copy of the files git
# knows (committed or not, ignored files left out) in build-package/ (build-package-RELEASE/ in
# a root), so the work tree itself is not touched. The .deb files, the .changes file and
# lintian.txt land in OUTDIR, with build.log. The test suite is not run by default, since
# scripts/test.sh runs it; set DEB_BUILD_OPTIONS yourself to change that. CC and CXX choose the
# compilers, in a release's root too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: scripts/package.sh OUTDIR [--release bookworm|trixie|sid]" >&2; exit 2; }

# Inside a release root: build the staged copy and check the packages, leaving them in STAGE.
if [ "${1-}" = --staged ]; then
  [ $# -eq 2 ] || usage
  stage=$2
  "$top/scripts/install-deps.sh"
  export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-"nocheck parallel=2"}
  if command -v ccache >/dev/null; then
    # debhelper gives the build a HOME of its own, so name the caller's cache explicitly.
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)} CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(ccache -k base_dir)}
  fi
  started=$SECONDS
  (cd "$stage/tandrel" && dpkg-buildpackage -us -uc -b) 2>&1 | tee "$stage/build.log"
  echo "package: built in $((SECONDS - started)) s"
  changes=$(cd "$stage" && ls tandrel_*.changes)
  # lintian exits non-zero on any error; warnings must each be fixed or overridden with a reason.
  status=0
  lintian --info --display-info --pedantic --tag-display-limit 0 "$stage/$changes" >"$stage/lintian.txt" 2>&1 || status=$?
  cat "$stage/lintian.txt"
  if grep -q '^W: ' "$stage/lintian.txt"; then
    echo "package: lintian warnings above must be fixed or overridden" >&2
    status=1
  fi
  exit "$status"
fi

[ $# -ge 1 ] || usage
outdir=$1; shift
release=
while [ $# -gt 0 ]; do
  case $1 in
    --release) [ $# -ge 2 ] || usage; release=$2; shift 2 ;;
    *) usage ;;
  esac
done
running=$("$top/scripts/install-deps.sh" --release)
case ${release:=$running} in
  bookworm|trixie|sid) ;;
  *) echo "package.sh: packages are built for bookworm, trixie or sid, not $release" >&2; exit 2 ;;
esac
mkdir -p "$outdir"
out=$(cd "$outdir" && pwd)
"$top/scripts/install-deps.sh"

# A fixed folder inside the (ignored) build area, so repeated builds reuse the compiler cache.
if [ "$release" = "$running" ]; then stage=$top/build-package; else stage=$top/build-package-$release; fi
rm -rf "$stage"
mkdir -p "$stage/tandrel"
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar -c --null -T - -f -) | tar -x -C "$stage/tandrel"

status=0
if [ "$release" = "$running" ]; then
  "$top/scripts/package.sh" --staged "$stage" || status=$?
else
  "$top/scripts/release-root.sh" "$release" -- \
    env ${DEB_BUILD_OPTIONS+DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS"} ${CC+CC="$CC"} ${CXX+CXX="$CXX"} \
    scripts/package.sh --staged "/src/${stage#"$top"/}" || status=$?
fi
changes=$(cd "$stage" && ls tandrel_*.changes 2>/dev/null) || exit 1
(cd "$stage" && cp -- *.deb *.buildinfo "$changes" lintian.txt build.log "$out/")
(cd "$out" && ls -l -- *.deb)
exit "$status"
