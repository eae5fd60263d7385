#!/usr/bin/env bash
# The tests that need a package scripts/install-deps.sh installs fail under
# CI=true, naming the package, on a machine where it is missing; outside CI
# they skip. Programs are hidden by a PATH without them, the locale by an
# empty LOCPATH, plug-in folders and libraries by empty ones mounted over
# them in a mount namespace of the test's own (where the kernel allows one).
#   missing_packages_test.sh BUILD_DIR   (run with an X display: GUI cases)
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A PATH that holds every program but the hidden ones.
mkdir -p "$work/bin" "$work/empty" "$work/nolocales"
: >"$work/empty.so"
for dir in /usr/local/bin /usr/bin /bin; do
  for program in "$dir"/*; do
    name=$(basename "$program")
    case $name in xclip | xdotool | fc-list | xvfb-run) continue ;; esac
    [[ -e $work/bin/$name ]] || ln -s "$program" "$work/bin/$name"
  done
done

# case: BINARY FILTER PACKAGE HIDING  (HIDING: path, locale or mount)
cases=(
  "toolkit_gui_tests|TextEditGui.CopyAndPasteWithXclip|xclip|path"
  "net_gui_tests|TextEditControlGui.TypeCopyToXclipAndOpenTheList|xclip|path"
  "toolkit_gui_tests|ListViewGui.ARowDraggedBelowTheLastRowDropsAtTheRowCount|xdotool|path"
  "toolkit_tests|FontFamilyList.SortedByBytesWithoutDuplicatesHoldingEveryFamilyOfFcList|fontconfig|path"
  "toolkit_tests|DecimalText.SeparatorFollowsTheLocale|the de_DE.UTF-8 locale|locale"
  "toolkit_tests|SpinEdit.UnderACommaLocaleNoFractionCanBeTyped|the de_DE.UTF-8 locale|locale"
  "toolkit_tests|NumericInput.NumbersAreWrittenWithAPointUnderAnyLocale|the de_DE.UTF-8 locale|locale"
  "platform_tests|VoiceNames.TheLanguageIsAddedUnlessTheNameHoldsIt|the de_DE.UTF-8 locale|locale"
  "app_gui_tests|NumberDialogGui.CancelGivesNothing|the de_DE.UTF-8 locale|locale"
  "app_gui_tests|DelegateGui.UnderXvfbRunsDefaultScreenTheLineOfThreeStartsReturns|xvfb|path"
  "effects_gui_tests|ChainWindowGui.TreeListAndAPluginEditorInThePane|lsp-plugins-vst|mount"
  "effects_gui_tests|PluginWindowGui.TheStoredPluginsEditorOpensInTheHostPanel|lsp-plugins-vst|mount"
  "effects_tests|SystemVSTInstrument.ZynRendersAOneNoteSequenceOfItsLength|zynaddsubfx-vst|mount"
  "effects_tests|SystemVSTPlugins.EachIsAcceptedOrRejectedAndAcceptedOnesProcess|lsp-plugins-vst|mount"
  "effects_tests|SystemVSTPlugins.ADefaultFolderScanMakesNoPluginComplain|lsp-plugins-vst|mount"
  "image_tests|ScalingProcessor.LibswscaleScalesTheThreePlanesOfI420AndRefusesNV12|libswscale6|mount"
)
# What the mount hides: the plug-in folders and the scaler library.
mounts="mount --bind $work/empty /usr/lib/vst && mount --bind $work/empty /usr/lib/lxvst &&
        mount --bind $work/empty.so /usr/lib/x86_64-linux-gnu/libswscale.so.6"
can_mount=0
if unshare -m sh -c "$mounts" 2>/dev/null; then
  can_mount=1
else
  echo "note: no mount namespace here; the plug-in and scaler cases are not tried"
fi

run() { # CI BINARY FILTER HIDING -> output in $work/out, status answered
  local ci=$1 binary=$2 filter=$3 hiding=$4
  local -a env=(env "CI=$ci")
  case $hiding in
    path) env+=("PATH=$work/bin") ;;
    locale) env+=("LOCPATH=$work/nolocales") ;;
  esac
  if [[ $hiding == mount ]]; then
    unshare -m sh -c "$mounts && exec \"\$@\"" sh "${env[@]}" "$build/$binary" --gtest_filter="$filter" >"$work/out" 2>&1
  else
    "${env[@]}" "$build/$binary" --gtest_filter="$filter" >"$work/out" 2>&1
  fi
}

for entry in "${cases[@]}"; do
  IFS='|' read -r binary filter package hiding <<<"$entry"
  [[ $hiding == mount && $can_mount == 0 ]] && continue
  if run true "$binary" "$filter" "$hiding"; then
    echo "$filter passed under CI=true with $package hidden" >&2
    cat "$work/out" >&2
    status=1
  elif ! grep -q "^\[  FAILED  \] $filter\b" "$work/out" || ! grep -qF "missing $package: install $package" "$work/out"; then
    echo "$filter did not fail naming $package under CI=true" >&2
    cat "$work/out" >&2
    status=1
  fi
  if ! run false "$binary" "$filter" "$hiding" || ! grep -q "^\[  SKIPPED \] $filter\b" "$work/out"; then
    echo "$filter did not skip outside CI with $package hidden" >&2
    cat "$work/out" >&2
    status=1
  fi
done
exit "$status"
