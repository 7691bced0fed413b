#!/usr/bin/env bash
# bench_limits_replay's answers to its arguments: --help lists the sections and exits 0; an
# unknown name (alone, or beside a known one) plays nothing, prints the same list on standard
# error and exits 2; a known name plays its section alone.
set -uo pipefail
prog="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$prog" --help >"$tmp/help" 2>"$tmp/help.err"
[ $? -eq 0 ] || fail "--help exits non-zero"
[ -s "$tmp/help.err" ] && fail "--help writes to standard error"
grep -q '^usage: bench_limits_replay' "$tmp/help" || fail "--help prints no usage line"
names=$(awk '/^  [a-z]/ {print $1}' "$tmp/help")
[ "$(echo "$names" | wc -w)" -ge 11 ] || fail "--help lists fewer than the eleven sections: $names"
for n in classic bandpass bandpass-draws comb; do
  echo "$names" | grep -qx "$n" || fail "--help does not list $n"
done
grep -q 'minute\|second\| s ' "$tmp/help" || fail "--help gives no times"

for args in "bandpass_draws" "--hlep" "comb nosuch" "nosuch comb" ""; do
  # shellcheck disable=SC2086
  "$prog" ${args:-""} >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] || fail "'$args' exits $rc, not 2"
  [ -s "$tmp/out" ] && fail "'$args' played something: $(head -1 "$tmp/out")"
  grep -q "no section named" "$tmp/err" || fail "'$args' does not say what is wrong"
  diff <(sed 1d "$tmp/err") "$tmp/help" >/dev/null || fail "'$args' does not list the sections as --help does"
done

"$prog" -h >"$tmp/h" || fail "-h exits non-zero"
cmp -s "$tmp/h" "$tmp/help" || fail "-h differs from --help"

"$prog" comb >"$tmp/comb" 2>&1 || fail "comb exits non-zero"
[ "$(grep -c '^\[direct: comb through silence\] ' "$tmp/comb")" -eq 3 ] || fail "comb does not print its three lines"
grep -qv '^\[direct: comb' "$tmp/comb" && fail "comb plays another section too"
echo "bench_limits_replay's usage: ok"
