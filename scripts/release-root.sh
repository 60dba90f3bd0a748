#!/usr/bin/env bash
# A clean Debian root of another release, with every package scripts/install-deps.sh names for
# it (and any extra ones), made with mmdebstrap and kept in build-roots/ for the next run, then a
# command run inside it as root with this tree at /src. Needs root.
#   release-root.sh RELEASE [--with PACKAGE]... [-- COMMAND ARGUMENT...]
# Without a command it only makes the root and prints its folder. The root is reused while its
# package list is the same; a changed list makes a new one and drops the old.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: release-root.sh bookworm|trixie|sid [--with PACKAGE]... [-- COMMAND...]" >&2; exit 2; }
[ $# -ge 1 ] || usage
release=$1; shift
case $release in bookworm|trixie|sid) ;; *) usage ;; esac
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --with) [ $# -ge 2 ] || usage; extra+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "release-root.sh: needs root (mmdebstrap and chroot)" >&2; exit 1; }

mirror=${TANDREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mapfile -t packages < <({ "$top/scripts/install-deps.sh" --list "$release"; printf '%s\n' ccache ca-certificates "${extra[@]}"; } | sort -u)
mapfile -t locales < <("$top/scripts/install-deps.sh" --locales)
aptopts=(--aptopt='Acquire::Retries "5"')
# Unstable's Release file may be older than its Valid-Until date when the registry is a snapshot;
# only that root accepts it (mmdebstrap keeps the option in the root for later apt runs).
[ "$release" != sid ] || aptopts+=(--aptopt='Acquire::Check-Valid-Until "false"')
# A root is made again when its packages, its locales or its apt options change.
key=$(printf '%s\n' "$mirror" "${packages[@]}" "${locales[@]}" "${aptopts[@]}" | sha256sum | cut -c1-12)
roots=$top/build-roots
# Roots with extra packages are kept apart from the plain one: trixie.KEY, trixie+EXTRAS.KEY.
name=$release
[ ${#extra[@]} -eq 0 ] || name=$release+$(printf '%s\n' "${extra[@]}" | sort -u | sha256sum | cut -c1-6)
root=$roots/$name.$key

if [ ! -x "$root/usr/bin/apt-get" ]; then
  command -v mmdebstrap >/dev/null || { echo "release-root.sh: needs mmdebstrap (scripts/install-deps.sh installs it)" >&2; exit 1; }
  mkdir -p "$roots"
  rm -rf --one-file-system "$roots/$name."*   # an older package list's root, or a half-made one
  started=$SECONDS
  # A few tries: the registry may drop a connection on a fresh machine.
  for attempt in 1 2 3; do
    rm -rf --one-file-system "$root.new"
    if mmdebstrap --variant=minbase --quiet --include="$(IFS=,; echo "${packages[*]}")" \
         "${aptopts[@]}" \
         --customize-hook='chroot "$1" apt-get clean' \
         --customize-hook="for l in ${locales[*]}; do chroot \"\$1\" localedef -i \$l -c -f UTF-8 \$l.UTF-8; done" \
         "$release" "$root.new" "$mirror" >&2; then
      break
    fi
    [ "$attempt" -lt 3 ] || { echo "release-root.sh: mmdebstrap failed three times" >&2; exit 1; }
    sleep 10
  done
  mv "$root.new" "$root"
  echo "release-root: made the $release root in $((SECONDS - started)) s ($(du -sh "$root" | cut -f1))" >&2
fi

if [ $# -eq 0 ]; then
  echo "$root"
  exit 0
fi

# A mount namespace of its own: the mounts go with the command, however it ends.
mkdir -p "$root/src" "$roots/ccache-$release"
exec unshare --mount --propagation private --fork -- bash -c '
  set -e
  root=$1 top=$2 release=$3; shift 3
  mount --rbind /dev "$root/dev"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs tmpfs "$root/tmp"
  mount -t tmpfs tmpfs "$root/run"
  mount --bind "$top" "$root/src"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  exec chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    CCACHE_DIR=/src/build-roots/ccache-$release CCACHE_BASEDIR=/src \
    CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache \
    bash -c "cd /src && exec \"\$@\"" bash "$@"
' bash "$root" "$top" "$release" "$@"
