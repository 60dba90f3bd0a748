#!/usr/bin/env bash
# The bash completion offers commands, options and the titles of the menu that the selection on
# the command line gets.
#   completion_test.sh TANDREL COMPLETION_FILE
set -uo pipefail
tandrel=$(realpath "$1") completion=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/photos"
ln -s "$tandrel" "$work/bin/tandrel"
export PATH="$work/bin:$PATH" TDL_HOME="$work/home" LANG=C.UTF-8
# A real 1x1 PNG, and a text file.
base64 -d >"$work/photos/my photo.png" <<<'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC'
echo notes >"$work/photos/notes.txt"
cd "$work/photos" || exit 1

# shellcheck source=/dev/null
source "$completion"
failures=0
# expect WORD_INDEX "CANDIDATES" WORD... : completes the word at WORD_INDEX of the line.
expect() {
  local index=$1 want=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$index
  COMPREPLY=()
  _tandrel 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}")
  if [ "$got" != "$(printf '%b' "$want")" ]; then
    echo "FAIL: ${COMP_WORDS[*]} (word $index): expected [$want], got [${COMPREPLY[*]}]"
    failures=$((failures + 1))
  fi
}

expect 1 'run' tandrel ru
expect 1 '--help\n--version' tandrel --
# The item of run: the picture's menu has 图片, a text file's menu has not.
expect 2 '图片/' tandrel run 图 'my\ photo.png'
expect 2 '图片/' tandrel run 图 "'my photo.png'"
expect 2 '' tandrel run 图 notes.txt
expect 2 '图片/缩小到 50%\n图片/缩小到 25%' tandrel run 图片/缩小 "$work/photos/my photo.png"
expect 2 '图片/缩小到 50%' tandrel run '图片/缩小到\ 5' 'my\ photo.png'
expect 4 '图片/' tandrel run --kind items 图 'my\ photo.png'
# In English, the titles the English menu shows (the catalogues lie beside the command, as installed).
export LC_ALL=en_US.UTF-8 TDL_LOCALEDIR="$(dirname "$tandrel")/../share/locale"
expect 2 'Image Tools/' tandrel run Im 'my\ photo.png'
expect 2 'Image Tools/Shrink to 50%\nImage Tools/Shrink to 25%' tandrel run 'Image\ Tools/Sh' 'my\ photo.png'
unset LC_ALL TDL_LOCALEDIR
# Without a selection: the folder's menu.
expect 2 '新建文件/' tandrel run 新
expect 2 '新建文件/Markdown.md' tandrel run 新建文件/M
# Options, their values and the settings.
expect 2 '--json' tandrel menu --j 'my\ photo.png'
expect 2 '--print' tandrel run --p
expect 3 'container' tandrel menu --kind c
expect 3 'showOmbrix\nshowOpenWith' tandrel config set showO
expect 4 'false' tandrel config set showOmbrix f
expect 3 '--force' tandrel config set --f
expect 4 'showOmbrix\nshowOpenWith' tandrel config set --force showO
expect 5 'true' tandrel config set --force showOmbrix t
# Folders after --target come back whole: a name with a space is one candidate, and a folder
# named "*" is offered as itself, not expanded into every name here.
mkdir -p "my dir" '*' other
expect 3 'my dir' tandrel menu --target 'my\ '
expect 3 '*' tandrel menu --target '\*'

[ "$failures" -eq 0 ] || exit 1
echo "completion: all candidates as expected"
