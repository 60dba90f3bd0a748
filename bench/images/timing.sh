# The timing helpers of the picture benchmarks, sourced by them; they write into "$work".

# Runs a command, appending "seconds max-rss-kB cpu-seconds" to the file named first.
measure() {
  local into=$1; shift
  /usr/bin/time -f "%e %M %U %S" -o "$work/last" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  awk '{ print $1, $2, $3 + $4 }' "$work/last" >>"$into"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v c="$2" '{ print $c }' "$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
