# Sourced by run.sh and test.sh, with the caller's arguments and $passed (what the last line
# says of a run that passed): picks the architecture and the
# build folder. ORVIX_ARCH names the architectures, x86 and x64 (both, one after the other, by
# default; with ORVIX_BUILD_DIR, the architecture that folder was configured with). With more
# than one, the caller runs again for each in its own build folder, build/ or build-x64/, and
# its last line names those that failed; with one, $build is the build folder.
caller=$(basename "$0")
arches=${ORVIX_ARCH:-}
[ -z "$arches" ] && [ -z "${ORVIX_BUILD_DIR:-}" ] && arches="x86 x64"
if [ "$(wc -w <<<"$arches")" -gt 1 ]; then
  failed_arches=()
  for arch in $arches; do
    echo "$caller: the $arch build"
    ORVIX_ARCH=$arch ORVIX_BUILD_DIR= "$0" "$@" || failed_arches+=("$arch")
  done
  if [ ${#failed_arches[@]} = 0 ]; then
    echo "$caller: $passed on $arches"
    exit 0
  fi
  echo "$caller: FAILED on ${failed_arches[*]}"
  exit 1
fi
. "$root/scripts/build-folders.sh"
build=${ORVIX_BUILD_DIR:-$(build_folder "${arches:-x86}")}
