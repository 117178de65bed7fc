#!/usr/bin/env bash
# Checks that every include points down the layer order and that Qt Widgets
# (and PrintSupport) headers are included only in ui/ folders.
# Usage: scripts/check_layers.sh [tree]   (the repository when no argument)
# Prints file:line and the broken rule for each offending include; exits 1
# when there is one. Needs only bash and the base system (grep, find, sed).
#
# The order, lowest first (a folder includes only itself and folders below):
#   base -> engine -> framework -> forest -> sources
#        -> checker | seteditor | transfer | mapping -> apps
# framework in its own order: core -> tools -> streams -> geometry -> data
#   -> conditions -> (files directly in framework/) -> ui
# forest in its own order: base -> code_lists -> growth -> management -> tree
#   -> facade -> (files directly in forest/) -> ui
# checker, seteditor, transfer and mapping are siblings: none includes another.
# mapping builds on the framework only: it includes nothing of forest or sources.
# A ui/ folder belongs to its layer and may include that layer, the layers
# below and their ui/ folders; code outside ui/ includes no ui/ header (its
# library does not link the ui library), except in apps/, which assembles
# the programs. A *_test.cpp (or a test-support *_test.h) may also include
# anything of its own library and of the libraries named after TEST_DEPS in
# its folder's CMakeLists.txt, and tests/. bench/, fuzz/, tests/ and samples/ (the sample generators) may
# include anything.
set -euo pipefail
shopt -s nullglob

tree=${1:-"$(dirname "$0")/.."}
cd "$tree"

declare -A rank=(
  [base]=10 [engine]=20
  [framework/core]=30 [framework/tools]=31 [framework/streams]=32 [framework/geometry]=33
  [framework/data]=34 [framework/conditions]=35 [framework]=36 [framework/ui]=37
  [forest/base]=40 [forest/code_lists]=41 [forest/growth]=42 [forest/management]=43
  [forest/tree]=44 [forest/facade]=45 [forest]=46 [forest/ui]=47
  [sources]=50
  [checker]=60 [seteditor]=60 [transfer]=60 [mapping]=60
  [apps]=70
)
exempt=" bench fuzz tests samples "
# Layers that skip some of the layers below them: the folders they may not include.
declare -A skips=(
  [mapping]=" forest sources "
)
# Top-level folders that hold no code of a layer.
ignored=" scripts cmake docs "

# Qt Widgets and PrintSupport class headers (Qt 6); the installed module
# folders are added below, so a newer Qt's headers count as well.
declare -A widgets=()
for h in \
  QAbstractButton QAbstractGraphicsShapeItem QAbstractItemDelegate QAbstractItemView \
  QAbstractPrintDialog QAbstractScrollArea QAbstractSlider QAbstractSpinBox QAccessibleWidget \
  QApplication QBoxLayout QButtonGroup QCalendarWidget QCheckBox QColorDialog QColormap QColumnView \
  QComboBox QCommandLinkButton QCommonStyle QCompleter QDataWidgetMapper QDateEdit QDateTimeEdit \
  QDial QDialog QDialogButtonBox QDockWidget QDoubleSpinBox QErrorMessage QFileDialog \
  QFileIconProvider QFocusFrame QFontComboBox QFontDialog QFormLayout QFrame QGesture QGestureEvent \
  QGestureRecognizer QGraphicsAnchor QGraphicsAnchorLayout QGraphicsBlurEffect \
  QGraphicsColorizeEffect QGraphicsDropShadowEffect QGraphicsEffect QGraphicsEllipseItem \
  QGraphicsGridLayout QGraphicsItem QGraphicsItemAnimation QGraphicsItemGroup QGraphicsLayout \
  QGraphicsLayoutItem QGraphicsLineItem QGraphicsLinearLayout QGraphicsObject QGraphicsOpacityEffect \
  QGraphicsPathItem QGraphicsPixmapItem QGraphicsPolygonItem QGraphicsProxyWidget QGraphicsRectItem \
  QGraphicsRotation QGraphicsScale QGraphicsScene QGraphicsSceneContextMenuEvent \
  QGraphicsSceneDragDropEvent QGraphicsSceneEvent QGraphicsSceneHelpEvent QGraphicsSceneHoverEvent \
  QGraphicsSceneMouseEvent QGraphicsSceneMoveEvent QGraphicsSceneResizeEvent QGraphicsSceneWheelEvent \
  QGraphicsSimpleTextItem QGraphicsTextItem QGraphicsTransform QGraphicsView QGraphicsWidget \
  QGridLayout QGroupBox QHBoxLayout QHeaderView QInputDialog QItemDelegate QItemEditorCreator \
  QItemEditorCreatorBase QItemEditorFactory QKeySequenceEdit QLCDNumber QLabel QLayout QLayoutItem \
  QLineEdit QListView QListWidget QListWidgetItem QMainWindow QMdiArea QMdiSubWindow QMenu QMenuBar \
  QMessageBox QPageSetupDialog QPanGesture QPinchGesture QPlainTextDocumentLayout QPlainTextEdit \
  QPrintDialog QPrintEngine QPrintPreviewDialog QPrintPreviewWidget QPrinter QPrinterInfo \
  QProgressBar QProgressDialog QProxyStyle QPushButton QRadioButton QRubberBand QScrollArea \
  QScrollBar QScroller QScrollerProperties QSizeGrip QSizePolicy QSlider QSpacerItem QSpinBox \
  QSplashScreen QSplitter QSplitterHandle QStackedLayout QStackedWidget QStandardItemEditorCreator \
  QStatusBar QStyle QStyleFactory QStyleHintReturn QStyleHintReturnMask QStyleHintReturnVariant \
  QStyleOption QStyleOptionButton QStyleOptionComboBox QStyleOptionComplex QStyleOptionDockWidget \
  QStyleOptionFocusRect QStyleOptionFrame QStyleOptionGraphicsItem QStyleOptionGroupBox \
  QStyleOptionHeader QStyleOptionHeaderV2 QStyleOptionMenuItem QStyleOptionProgressBar \
  QStyleOptionRubberBand QStyleOptionSizeGrip QStyleOptionSlider QStyleOptionSpinBox QStyleOptionTab \
  QStyleOptionTabBarBase QStyleOptionTabWidgetFrame QStyleOptionTitleBar QStyleOptionToolBar \
  QStyleOptionToolBox QStyleOptionToolButton QStyleOptionViewItem QStylePainter QStylePlugin \
  QStyledItemDelegate QSwipeGesture QSystemTrayIcon QTabBar QTabWidget QTableView QTableWidget \
  QTableWidgetItem QTableWidgetSelectionRange QTapAndHoldGesture QTapGesture QTextBrowser QTextEdit \
  QTileRules QTimeEdit QToolBar QToolBox QToolButton QToolTip QTreeView QTreeWidget QTreeWidgetItem \
  QTreeWidgetItemIterator QUndoView QVBoxLayout QWhatsThis QWidget QWidgetAction QWidgetData \
  QWidgetItem QWidgetItemV2 QWizard QWizardPage; do
  widgets[$h]=1
  widgets[${h,,}.h]=1
done
for d in /usr/include/qt6 /usr/include/*/qt6; do
  for m in QtWidgets QtPrintSupport; do
    for f in "$d/$m"/*; do widgets[${f##*/}]=1; done
  done
done

# place <path>: sets p_layer (the key of rank, empty when the path is in no
# layer), p_top (its top-level folder, the library) and p_ui (1 inside ui/).
place() {
  local path=$1
  p_top=${path%%/*}
  p_ui=0
  case "/$path" in */ui/*) p_ui=1 ;; esac
  p_layer=""
  if [ "$p_top" = framework ] || [ "$p_top" = forest ]; then
    # Layers with ordered sub-folders.
    local rest=${path#"$p_top"/}
    if [[ $rest != */* ]]; then
      p_layer=$p_top
    else
      local sub=${rest%%/*}
      if [ -n "${rank[$p_top/$sub]:-}" ]; then p_layer=$p_top/$sub; fi
    fi
  elif [ -n "${rank[$p_top]:-}" ]; then
    p_layer=$p_top
  fi
}

# The libraries a folder's tests link besides its own (TEST_DEPS), as
# folders, read once per folder into test_deps[folder].
declare -A test_deps=()
readTestDeps() {
  local top=$1
  if [ -z "${test_deps[$top]+x}" ]; then
    local words="" w collecting=0
    if [ -f "$top/CMakeLists.txt" ]; then
      for w in $(sed 's/#.*//' "$top/CMakeLists.txt" | tr '()' '  '); do
        if [ "$w" = TEST_DEPS ]; then collecting=1; continue; fi
        if [[ $w =~ ^[A-Z_]+$ ]]; then collecting=0; fi
        if [ $collecting = 1 ]; then words+=" ${w%_ui} "; fi
      done
    fi
    test_deps[$top]=$words
  fi
}

failures=0
report() {
  echo "$1:$2: $3" >&2
  failures=$((failures + 1))
}

tops=()
for top in */; do
  top=${top%/}
  # Build trees (build/ and any other folder cmake configured) hold
  # generated sources.
  case "$top" in build | build-* | build_*) continue ;; esac
  if [ -f "$top/CMakeCache.txt" ]; then continue; fi
  if [[ $exempt == *" $top "* || $ignored == *" $top "* ]]; then continue; fi
  tops+=("$top")
done

files=()
declare -A unplaced=()
if [ ${#tops[@]} -gt 0 ]; then
  while IFS= read -r -d '' f; do
    place "$f"
    if [ -z "$p_layer" ]; then
      dir=${f%/*}
      if [ -z "${unplaced[$dir]:-}" ]; then
        report "$f" 1 "folder $dir/ is not in the layer order; add it to scripts/check_layers.sh and the root CMakeLists.txt"
      fi
      unplaced[$dir]=1
    else
      files+=("$f")
    fi
  done < <(find "${tops[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.cpp' \
             -o -name '*.cc' -o -name '*.cxx' -o -name '*.c' -o -name '*.inc' -o -name '*.ipp' \) -print0 | sort -z)
fi

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
if [ ${#files[@]} -gt 0 ]; then
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ $include_re ]] || continue
    delim=${BASH_REMATCH[1]}
    name=${BASH_REMATCH[2]}

    place "$file"
    f_layer=$p_layer f_top=$p_top f_ui=$p_ui

    # A relative include ("../core/x.h") is checked as the file it names.
    target=$name
    first=${name%%/*}
    if [ "$delim" = '"' ] && [[ $name == */* ]] && [ -z "${rank[$first]:-}" ] \
        && [[ $exempt != *" $first "* ]] && [ -e "${file%/*}/$name" ]; then
      target=$(realpath -m --relative-to=. "${file%/*}/$name")
      first=${target%%/*}
    fi

    if [ -z "${rank[$first]:-}" ] && [[ $exempt != *" $first "* ]]; then
      # Not ours: only the Qt Widgets rule applies.
      base=${name##*/}
      if [ "$f_ui" = 0 ] && { [[ $name =~ ^(QtWidgets|QtPrintSupport)(/|$) ]] || [ -n "${widgets[$base]:-}" ]; }; then
        report "$file" "$line" "includes <$name>, a Qt Widgets header, outside a ui/ folder"
      fi
      continue
    fi

    is_test=0
    if [[ $file == *_test.cpp || $file == *_test.h ]]; then is_test=1; fi
    if [[ $exempt == *" $first "* ]]; then
      if [ $is_test = 0 ] || [ "$first" != tests ]; then
        report "$file" "$line" "includes \"$name\": $first/ is above every layer"
      fi
      continue
    fi

    place "$target"
    if [ -z "$p_layer" ]; then
      report "$file" "$line" "includes \"$name\", which is in no layer"
      continue
    fi
    if [ "$p_ui" = 1 ] && [ "$f_ui" = 0 ] && [ "$f_top" != apps ]; then
      report "$file" "$line" "includes \"$name\", a ui/ header, outside a ui/ folder"
      continue
    fi
    if [ $is_test = 1 ]; then
      readTestDeps "$f_top"
      if [ "$p_top" = "$f_top" ] || [[ ${test_deps[$f_top]} == *" $p_top "* ]]; then continue; fi
    fi
    rf=${rank[$f_layer]} rt=${rank[$p_layer]}
    if [ "$rt" -gt "$rf" ]; then
      report "$file" "$line" "includes \"$name\": $f_layer/ may not include $p_layer/, which is above it"
    elif [ "$rt" -eq "$rf" ] && [ "$p_top" != "$f_top" ]; then
      report "$file" "$line" "includes \"$name\": $f_top/ and $p_top/ are siblings and include nothing of each other"
    elif [[ ${skips[$f_top]:-} == *" $p_top "* ]]; then
      report "$file" "$line" "includes \"$name\": $f_top/ builds on the framework only and includes nothing of $p_top/"
    fi
  done < <(grep -nHE "$include_re" "${files[@]}" || true)
fi

if [ $failures -gt 0 ]; then
  echo "check_layers: $failures include(s) against the layer order (see CONTRIBUTING.md)" >&2
  exit 1
fi
echo "check_layers: ${#files[@]} files, every include follows the layer order"
