#!/usr/bin/env bash
# check_layers.sh passes on this repository and on a small tree that keeps
# the layer order, and fails on each kind of include against it, naming the
# file and the line.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$root/scripts/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# put <file> <lines...>: writes a source file of the tree under $tree.
tree=$work/t
put() {
  local f=$tree/$1; shift
  mkdir -p "${f%/*}"
  printf '%s\n' "$@" >"$f"
}

clean_tree() {
  put base/utf8.h '#include <string>'
  put engine/table.h '#include "base/utf8.h"'
  put engine/paradox/px.h '#include "engine/table.h"'
  put framework/core/element.h '#include "engine/paradox/px.h"' '#include <QString>'
  put framework/data/cursor.h '#  include "framework/core/element.h"'
  put framework/streams/stream.cpp '#include "../core/element.h"'
  # A test may include anything of the library its program links.
  put framework/core/element_test.cpp '#include "framework/data/cursor.h"' '#include "tests/support/tmp.h"'
  put framework/framework_classes.h '#include "framework/data/cursor.h"'
  put framework/ui/dialog.h '#include <QDialog>' '#include "framework/framework_classes.h"'
  put forest/plan.h '#include "framework/framework_classes.h"'
  put forest/ui/plan_view.h '#include <QtWidgets/QTreeView>' '#include <qprinter.h>' \
      '#include "framework/ui/dialog.h"' '#include "forest/plan.h"'
  put forest/CMakeLists.txt 'lhp_library(NAME forest DEPS framework' '  TEST_DEPS sources_ui)'
  put forest/plan_test.cpp '#include "sources/source.h"'
  put forest/base/element.h '#include "framework/framework_classes.h"'
  put forest/tree/stand.h '#include "forest/base/element.h"' '#include "forest/code_lists/list.h"'
  put forest/code_lists/list.h '#include "../base/element.h"'
  # A test-support header may include anything of its library too.
  put forest/base/fixture_test.h '#include "forest/tree/stand.h"' '#include "forest/plan.h"'
  put sources/source.h '#include "forest/plan.h"'
  put checker/check.h '#include "sources/source.h"'
  put seteditor/ui/editor.h '#include "forest/ui/plan_view.h"' '#include <QMainWindow>'
  put mapping/map.h '#include "framework/framework_classes.h"'
  put apps/brevok.cpp '#include "checker/check.h"' '#include "seteditor/ui/editor.h"'
  put bench/plan_bench.cpp '#include "apps/x.h"' '#include <QWidget>'
  put tests/support/tmp.h '#include "checker/check.h"'
  put scripts/tool.cpp '#include "apps/x.h"'
  # A build tree beside the sources holds generated code of no layer.
  put b/CMakeCache.txt '# cmake'
  put b/framework/moc_dialog.cpp '#include "../../framework/ui/dialog.h"'
}

clean_tree
if ! out=$(bash "$check" "$work/t" 2>&1); then
  echo "FAIL: a tree that keeps the order is refused:" >&2
  echo "$out" >&2
  failed=1
fi
if ! out=$(bash "$check" "$root" 2>&1); then
  echo "FAIL: the repository breaks the layer order:" >&2
  echo "$out" >&2
  failed=1
fi

# file | include | what the report must say; each added to the clean tree
# on line 3.
cases=(
  'engine/bad.cpp|"framework/core/element.h"|engine/ may not include framework/core/'
  'base/bad.h|"engine/table.h"|base/ may not include engine/'
  'framework/core/bad.h|"framework/data/cursor.h"|framework/core/ may not include framework/data/'
  'framework/core/bad.cpp|"../data/cursor.h"|framework/core/ may not include framework/data/'
  'framework/conditions/bad.h|"framework/framework_classes.h"|framework/conditions/ may not include framework/'
  'framework/ui/bad.h|"forest/ui/plan_view.h"|framework/ui/ may not include forest/'
  'forest/bad.h|"sources/source.h"|forest/ may not include sources/'
  'forest/base/bad.h|"forest/tree/stand.h"|forest/base/ may not include forest/tree/'
  'forest/growth/bad.cpp|"../tree/stand.h"|forest/growth/ may not include forest/tree/'
  'forest/facade/bad.h|"forest/plan.h"|forest/facade/ may not include forest/'
  'forest/tree/bad.h|"forest/ui/plan_view.h"|a ui/ header, outside a ui/ folder'
  'forest/stocks/bad.h|<string>|forest/stocks/ is not in the layer order'
  'checker/bad.h|"seteditor/editor.h"|checker/ and seteditor/ are siblings'
  'mapping/ui/bad.h|"checker/ui/panel.h"|mapping/ and checker/ are siblings'
  'mapping/bad.h|"forest/plan.h"|mapping/ builds on the framework only and includes nothing of forest/'
  'mapping/ui/bad.h|"sources/source.h"|mapping/ builds on the framework only and includes nothing of sources/'
  'engine/bad_test.cpp|"framework/core/element.h"|engine/ may not include framework/core/'
  'framework/data/bad.cpp|"framework/ui/dialog.h"|a ui/ header, outside a ui/ folder'
  'framework/data/bad.cpp|<QDialog>|Qt Widgets header, outside a ui/ folder'
  'engine/bad.h|<QtWidgets/QWidget>|Qt Widgets header, outside a ui/ folder'
  'base/bad.h|<QtWidgets>|Qt Widgets header, outside a ui/ folder'
  'forest/bad.cpp|<QPrinter>|Qt Widgets header, outside a ui/ folder'
  'apps/bad.cpp|<qmessagebox.h>|Qt Widgets header, outside a ui/ folder'
  'framework/core/bad.h|"bench/plan_bench.h"|bench/ is above every layer'
  'framework/misc/bad.h|<string>|framework/misc/ is not in the layer order'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include says <<<"$c"
  rm -rf "$work/case"
  cp -r "$work/t" "$work/case"
  tree=$work/case
  put "$file" "// A file against the rule." "" "#include $include"
  rc=0
  out=$(bash "$check" "$work/case" 2>&1) || rc=$?
  want_line=3
  [[ $says == *"not in the layer order"* ]] && want_line=1
  if [ $rc -ne 1 ] || [[ $out != *"$file:$want_line: "*"$says"* ]]; then
    echo "FAIL: $file including $include: exit $rc, expected 1 with \"$file:$want_line: ... $says\"; got:" >&2
    echo "$out" >&2
    failed=1
  fi
done
exit $failed
