#!/usr/bin/env bash
# The end-to-end demonstration: a fresh machine root and what the system
# does in it.
set -euo pipefail
build=${1:-build/release}
bin=$build/bin
quivctl=$bin/quivctl
root=$(mktemp -d /tmp/quiv-demo-XXXXXX)
export QUIV_ROOT=$root

echo "== machine root"
"$quivctl" init "$root" --os 2000 --codepage 1251
"$quivctl" info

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

echo
echo "== the sample printer and its model data"
# Installed by Glue from the model's disk set, as a user's setup would.
mkdir -p "$root/drive_c/Media"
cp -r "$build/media/tintline460" "$root/drive_c/Media/Tintline460"
echo "-- C:\\Media\\Tintline460\\drivlink.exe -printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:"
"$root/drive_c/Media/Tintline460/drivlink.exe" -printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:
echo "-- Glue's status"
"$quivctl" reg export 'HKEY_LOCAL_MACHINE\SOFTWARE\Tolvane\QLX\Glue\Tintline 460' | grep -i '"StatusCode"'
echo "-- the end of its log, C:\\WINNT\\TEMP\\qlxglue00.log"
tr -d '\r' < "$root/drive_c/WINNT/TEMP/qlxglue00.log" | sed -n '/^Exiting Glue with status/,$p'
"$quivctl" printer list
keys=(RenderHorzRes MediaUIGroup WidthInUnits TopMargin SupportDuplex)
echo "-- as installed (the constraint tables' defaults)"
"$bin/datlook.exe" "Tintline 460" "${keys[@]}"
echo "-- glossy photo paper, high resolution, 4 x 6 in"
"$bin/datlook.exe" "Tintline 460" Media=1003 Quality=-5 PaperSize=264 "${keys[@]}"
echo "-- banner paper on banner Letter (high resolution is not allowed there)"
"$bin/datlook.exe" "Tintline 460" Media=1018 Quality=-5 PaperSize=268 "${keys[@]}"

echo
echo "== driver settings of the sample printer (proppages.dll, loaded by the spooler)"
echo "-- printer data its printer event wrote at set-up"
"$quivctl" reg export 'HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Printers\Tintline 460\PrinterDriverData' |
  grep -i -e '"CmdBufOffset"' -e '"SPLUserModePrinterDriver"' || true
echo "-- the default DEVMODE (DocumentProperties) and the page geometry of a device context"
"$quivctl" printer devmode "Tintline 460"
echo "-- device capabilities: the paper list with sizes, the bins (DeviceCapabilities)"
"$quivctl" printer caps "Tintline 460"

echo
echo "== a RAW job to the sample printer through the spooler, to a simulated printer on its port"
printf '\033%%-12345X@PJL JOB NAME="demo"\r\n@PJL ENTER LANGUAGE=PCL\r\n\033EHello from the demo\r\n\f\033%%-12345X@PJL EOJ\r\n\033%%-12345X' \
  > "$root/demo-job.prn"
echo "-- a simulated printer on the sample printer's port"
"$quivctl" printer-sim attach LPT1: --linger 30
"$quivctl" printer pause "Tintline 460"
"$quivctl" printer print "Tintline 460" "$root/demo-job.prn"
echo "-- the queue while the printer is paused"
"$quivctl" printer jobs "Tintline 460"
"$quivctl" printer resume "Tintline 460"
echo "-- the queue once it printed"
"$quivctl" printer jobs "Tintline 460"
echo "-- the simulated printer afterwards"
"$quivctl" printer-sim status LPT1:
echo "-- its log"
"$quivctl" printer-sim log LPT1:
"$quivctl" printer-sim stop LPT1:

echo
echo "== a document printed by an application: drawrec.dll records it, spoolside.dll spools it, the print engine"
echo "   tl460eng.exe renders it, and spoolside writes the engine's job back to the printer's port"
temp="$root/drive_c/WINNT/TEMP"
capture=$("$quivctl" printer port-output LPT1:)
rm -f "$capture" "$root/drive_c/printapp.held" "$root/drive_c/printapp.go"
echo "-- printapp.exe \"Tintline 460\" 2 hold (it stops while it draws its second page)"
"$bin/printapp.exe" "Tintline 460" 2 hold &
app=$!
for _ in $(seq 1 600); do [ -e "$root/drive_c/printapp.held" ] && break; sleep 0.1; done
echo "-- the queue while it prints"
"$quivctl" printer jobs "Tintline 460"
echo "-- the spool segments in C:\\WINNT\\TEMP at that moment"
ls -l "$temp" | grep -i ' kv' || echo "(none)"
idx=$(ls "$temp" | grep -i '^kv.*\.idx$' | head -1 || true)
if [ -n "$idx" ]; then
  echo "-- $idx: the 48-byte header (\"PDL\" 1A, the next segment's name, 48, version 7, number, complete flag) and the ticket"
  od -A d -t x1z -N 160 "$temp/$idx"
fi
touch "$root/drive_c/printapp.go"
status=0
wait "$app" || status=$?
echo "-- printapp.exe ended with exit code $status"
echo "-- the queue and the temporary folder afterwards"
"$quivctl" printer jobs "Tintline 460"
ls "$temp" | grep -i '^kv' || echo "(no spool segments left)"
echo "-- what reached LPT1: ($capture), decoded: <ESC> for the escape byte, <FF> for a form feed"
sed -e 's/\x1b/<ESC>/g' -e 's/\x0c/<FF>/g' "$capture" | tr -d '\r'
echo

echo
echo "machine root left in $root"
