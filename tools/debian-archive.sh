#!/usr/bin/env bash
# Prints the machine's own Debian archive and release ("<archive> <release>"),
# as its apt is configured: where the Windows build's source packages and the
# 32-bit test root filesystem come from.
set -euo pipefail

archive=$(cat /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources 2>/dev/null |
  sed -n 's/^URIs:[[:space:]]*//p' | head -n 1)
[ -n "$archive" ] || archive=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
  /etc/apt/sources.list 2>/dev/null | head -n 1)
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$archive" ] && [ -n "$release" ] || { echo "debian-archive: no Debian archive configured" >&2; exit 1; }
echo "$archive $release"
