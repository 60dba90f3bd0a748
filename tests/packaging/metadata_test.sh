#!/usr/bin/env bash
# The facts kept in two places agree: the version (CMake project, command, debian/changelog), the
# build dependencies (debian/control and scripts/install-deps.sh), and the usage (the command's
# --help and the manual page).
#   metadata_test.sh TANDREL TOP
set -uo pipefail
tandrel=$1 top=$2
scd=$top/doc/tandrel.1.scd
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
same() {  # what, expected, actual
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# Version: the changelog's upstream part (no epoch, no Debian revision) is the command's.
changelog=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
upstream=${changelog#*:}
upstream=${upstream%-*}
same "tandrel --version" "tandrel $upstream" "$("$tandrel" --version)"
same "tandrel version" "tandrel $upstream" "$("$tandrel" version)"

# Build dependencies: the install script's build group for this release is Build-Depends (less
# build-essential, which dpkg-buildpackage assumes): each line has an alternative the script
# installs, and the script installs nothing the lines do not name. Test-only ones (<!nocheck>)
# are installed by the script too.
script=$top/scripts/install-deps.sh
script_build=$(bash "$script" --list build | grep -vx build-essential | sort -u)
script_all=$(bash "$script" --list | sort -u)
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/{/^ /p}' "$top/debian/control" | grep -v '^ *debhelper-compat ')
unmet() {  # lines of Build-Depends (on stdin) none of whose alternatives is in the list $1
  while IFS= read -r line; do
    names=$(tr '|' '\n' <<<"${line%,}" | sed 's/^ *\([^ ,(<]*\).*/\1/')
    grep -qxF -f <(echo "$names") <<<"$1" || echo "$line"
  done
}
named=$(tr '|' '\n' <<<"$build_depends" | sed 's/^ *\([^ ,(<]*\).*/\1/' | sort -u)
same "Build-Depends the install script's build group lacks" "" "$(grep -v '<!nocheck>' <<<"$build_depends" | unmet "$script_build")"
same "build group packages Build-Depends does not name" "" "$(comm -23 <(echo "$script_build") <(echo "$named"))"
same "test dependencies missing from install-deps.sh" "" "$(grep '<!nocheck>' <<<"$build_depends" | unmet "$script_all")"

# Usage: every command's usage line stands in the manual page's synopsis, and both name the same
# commands and options.
for verb in menu run config version; do
  usage=$("$tandrel" "$verb" --help | sed -n 's/^usage: //p')
  grep -qxF -- "$usage" "$scd" || fail "manual page lacks the synopsis line [$usage]"
done
help_verbs=$("$tandrel" --help | sed -n 's/^  \([a-z]\+\)  .*/\1/p' | sort)
page_verbs=$(sed -n '/^# COMMANDS/,/^# [A-Z]/s/^\*\([a-z]\+\)\*.*/\1/p' "$scd" | sort)
same "commands in --help and the manual page" "$help_verbs" "$page_verbs"
help_options=$(for verb in "" menu run config version; do "$tandrel" $verb --help; done | grep -o -- '--[a-z]\+' | sort -u)
page_options=$(grep -o -- '--[a-z]\+' "$scd" | sort -u)
same "options in --help and the manual page" "$help_options" "$page_options"

[ "$failures" -eq 0 ] || exit 1
echo "metadata: version, build dependencies and usage agree"
