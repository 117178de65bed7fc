#!/usr/bin/env bash
# Checks the house rule on what the tree talks about: code, comments, tests,
# file names, the README and every other tracked file speak as this system's
# own, so none mentions the requirements document, its Parts or its files,
# nor "the original" system or "the task".
# Usage: scripts/check_house_rules.sh [tree]   (the repository when no argument)
# Prints file:line:text of each mention and exits 1 when there is one. Reads
# the files git tracks and the untracked ones it does not ignore; needs git.
set -euo pipefail

tree=${1:-"$(dirname "$0")/.."}
cd "$tree"

# One alternative a line, each written with a bracketed letter or a
# letter class so that no line here matches itself.
patterns=(
  '\b[Pp]art [0-9]+\.[0-9]{1,3}\b'
  'pi[e]ce-0[0-9]'
  'overvi[e]w\.md'
  '\b[Ss]pecification\b'
  '\b[Tt]he spec\b'
  '\b[Pp]er spec\b'
  '[Tt]he original(.s)? (program|registry|did|does|had|has)'
  '[Tt]he original.s names'
  '\b[Aa]s the original\b'
  '[o]riginal programs'
  '[Tt]he task([.,;:)]|$| (says|asks|wants|gives|names|describes|requires|statement))'
  'with [t]he task'
)
regex=$(IFS='|'; echo "${patterns[*]}")

self=scripts/check_house_rules.sh
files=()
while IFS= read -r -d '' f; do
  [ "$f" = "$self" ] && continue
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files -z --cached --others --exclude-standard)

hits=""
if [ ${#files[@]} -gt 0 ]; then
  hits=$(printf '%s\0' "${files[@]}" | xargs -0 grep -n -I -E -H -- "$regex" 2>/dev/null || true)
fi
# File names count too.
names=$(printf '%s\n' "${files[@]}" | grep -E -i -- 'spe[c]ification|pi[e]ce-0[0-9]|overvi[e]w\.md' || true)

if [ -n "$hits$names" ]; then
  [ -n "$hits" ] && printf '%s\n' "$hits" >&2
  [ -n "$names" ] && printf '%s: file name\n' $names >&2
  echo "check_house_rules: the lines above speak of the requirements or of another system; write them as this system's own developer would (CONTRIBUTING.md)" >&2
  exit 1
fi
echo "check_house_rules: ${#files[@]} files, none speaks of the requirements or of another system"
