# Sourced by the scripts that build a program against this tree and against another one
# (direct_cost_compare.sh, pump_compare.sh). Takes `here` (this tree), `base` (the other tree's
# commit), `worktree` (where it is checked out, or empty) and `script` (the caller's name, for
# its messages). Makes `tmp` (removed on exit, with a worktree added there), checks `base` out
# in `worktree` (a temporary one when empty; added, detached, when missing) and checks that it
# holds that commit, sets `flags` to the plain build's, and defines `libs TREE BUILD`, which
# builds the filters' library and what it needs in that tree's plain build.
tmp="$(mktemp -d)"
cleanup() {
  [ -n "${added:-}" ] && git -C "$here" worktree remove --force "$added" >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT
if [ -z "$worktree" ]; then
  worktree="$tmp/base" added="$worktree"
  git -C "$here" worktree add --detach "$worktree" "$base" >/dev/null
elif [ ! -d "$worktree" ]; then
  git -C "$here" worktree add --detach "$worktree" "$base" >/dev/null
fi
[ "$(git -C "$worktree" rev-parse HEAD)" = "$(git -C "$here" rev-parse "$base^{commit}")" ] ||
  { echo "$script: $worktree does not hold $base" >&2; exit 2; }

flags="-O2 -g1 -DNDEBUG"
libs() {  # the filters library and what it needs, of the plain build in $2 of the tree $1
  if [ ! -f "$2/CMakeCache.txt" ]; then
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DVYR2_SANITIZE=OFF >/dev/null
  fi
  cmake --build "$2" ${jobs:+-j "$jobs"} --target ql_filters platform_macos >/dev/null
}
