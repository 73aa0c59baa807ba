#!/usr/bin/env bash
# The end-to-end demonstration: a fresh machine root and what the system
# can do in it so far.
set -euo pipefail
build=${1:-build/release}
bin=$build/bin
quivctl=$build/tools/quivctl/quivctl
root=$(mktemp -d /tmp/quiv-demo-XXXXXX)
export QUIV_ROOT=$root

echo "== machine root"
"$quivctl" init "$root" --os 2000 --codepage 1251
"$quivctl" info

if "$quivctl" help | grep -q "reg export"; then
  echo
  echo "== registry round trip"
  cat > "$root/demo.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Tolvane\Demo]
"Greeting"="Привет"
"Count"=dword:0000002a
REG
  "$quivctl" reg import "$root/demo.reg"
  "$quivctl" reg export 'HKEY_LOCAL_MACHINE\SOFTWARE\Tolvane\Demo'
fi

echo
echo "machine root left in $root"
