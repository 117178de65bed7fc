#!/usr/bin/env bash
# check_house_rules.sh passes on this repository and on a small tree that
# speaks only of itself, and fails on each kind of mention, naming the file
# and the line.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$root/scripts/check_house_rules.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

clean_tree() {
  rm -rf "$work/t"
  mkdir -p "$work/t/base"
  git -C "$work/t" init -q
  # Words near the rule that stay allowed.
  printf '%s\n' '// Keeps the original bytes of every page until the new ones are written.' \
    '// The task list of the run; parts of the key.' >"$work/t/base/page.cpp"
  printf '%s\n' 'The specs of the fields are in FORMAT.md.' >"$work/t/README.md"
  printf '%s\n' 'build/' >"$work/t/.gitignore"
  mkdir -p "$work/t/build"
  printf '%s\n' 'as the orig''inal did' >"$work/t/build/generated.cpp"
  git -C "$work/t" add -A
}

clean_tree
if ! out=$(bash "$check" "$work/t" 2>&1); then
  echo "FAIL: a clean tree is refused:" >&2
  echo "$out" >&2
  failed=1
fi
if ! out=$(bash "$check" "$root" 2>&1); then
  echo "FAIL: the repository breaks the house rule:" >&2
  echo "$out" >&2
  failed=1
fi

# file | line added | what the report must name
# (The words are split in this file so that it passes the check itself.)
cases=(
  'base/a.cpp|// Rounded as the orig''inal did.|base/a.cpp:1:'
  'base/b.h|// See Pa''rt 2.14 for the rules.|base/b.h:1:'
  'base/c_test.cpp|// The values published with the ta''sk.|base/c_test.cpp:1:'
  'base/g.cpp|// As the ta''sk says, halves to even.|base/g.cpp:1:'
  'README.md|Read the specifi''cation first.|README.md:1:'
  'docs/d.md|As in overvi''ew.md.|docs/d.md:1:'
  'base/e.cpp|// By the orig''inal programs'"'"' rules.|base/e.cpp:1:'
  'base/f.cpp|// The orig''inal'"'"'s names are kept.|base/f.cpp:1:'
  'base/pie''ce-01_test.cpp|// nothing here|ce-01_test.cpp: file name'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line says <<<"$c"
  clean_tree
  mkdir -p "$work/t/$(dirname "$file")"
  printf '%s\n' "$line" >"$work/t/$file"
  rc=0
  out=$(bash "$check" "$work/t" 2>&1) || rc=$?
  if [ $rc -ne 1 ] || [[ $out != *"$says"* ]]; then
    echo "FAIL: $file with \"$line\": exit $rc, expected 1 naming \"$says\"; got:" >&2
    echo "$out" >&2
    failed=1
  fi
done
exit $failed
