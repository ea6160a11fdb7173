# Sourced by the scripts that build or run a build (with $root, the source tree): where each
# architecture's build lives, and which architecture a build folder was configured for.

# The build folder of the architecture $1: build/ for x86, build-x64/ for x64.
build_folder() {
  if [ "$1" = x64 ]; then echo "$root/build-x64"; else echo "$root/build"; fi
}

# The architecture of the build folder $1, by its toolchain: x64 or x86 (also when it is not
# configured yet).
configured_arch() {
  if grep -qs '^CMAKE_TOOLCHAIN_FILE.*x86_64' "$1/CMakeCache.txt"; then echo x64; else echo x86; fi
}
