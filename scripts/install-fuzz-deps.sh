#!/usr/bin/env bash
# Installs what `make fuzz` needs on top of install-deps.sh: clang and its libFuzzer runtime. Does
# nothing (and needs no network) when clang++ can already link a fuzzer.
set -euo pipefail

can_link_fuzzer() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local dir
  dir=$(mktemp -d)
  printf '#include <cstdint>\n#include <cstddef>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
    >"$dir/probe.cpp"
  local ok=0
  clang++ -fsanitize=fuzzer,address,undefined "$dir/probe.cpp" -o "$dir/probe" >/dev/null 2>&1 || ok=1
  rm -rf "$dir"
  return $ok
}

if can_link_fuzzer; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# The runtime's package is named after the LLVM version on older releases.
runtime=libclang-rt-dev
if ! apt-cache show "$runtime" >/dev/null 2>&1; then
  version=$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n1)
  runtime="libclang-rt-${version:-14}-dev"
fi
echo "install-fuzz-deps: installing clang $runtime" >&2
$sudo apt-get install -y -qq --no-install-recommends clang "$runtime"
can_link_fuzzer || { echo "install-fuzz-deps: clang++ still cannot link a libFuzzer target" >&2; exit 1; }
