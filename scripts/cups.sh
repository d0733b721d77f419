#!/usr/bin/env bash
# A CUPS server of our own on this machine for the printing tests: its own
# configuration folder, spool, logs and port under build/cups, with two
# queues on the cups-pdf backend that write each job as a PDF file into
# build/cups/pdf:
#   relata-pdf      the default printer
#   relata-closed   a queue that refuses every job (for the failure paths)
# A CUPS server the machine may run already is left alone.
#
#   scripts/cups.sh         set up and start (prints the variables the tests need)
#   scripts/cups.sh stop    stop the server
#
# RELATA_CUPS_PORT (default 6631) and RELATA_CUPS_STATE (default build/cups)
# change the defaults. The variables are also written to build/cups/env, to be
# sourced: CUPS_SERVER (which Qt's printing and the lp commands read),
# RELATA_TEST_CUPS_OUT (the folder cups-pdf writes to),
# RELATA_TEST_CUPS_PRINTER and RELATA_TEST_CUPS_SPOOL (the server's spool,
# where a job's document grows while it is sent).
#
# cups-pdf reads its settings only from /etc/cups and must run as root; it
# picks cups-pdf-NAME.conf for a queue whose device is cups-pdf:/NAME, so the
# queues use the name "relata-PORT" and the script writes
# /etc/cups/cups-pdf-relata-PORT.conf, leaving the machine's own cups-pdf.conf
# as it was (and the servers of other ports theirs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${RELATA_CUPS_PORT:-6631}"
state="${RELATA_CUPS_STATE:-$root/build/cups}"
pdf_conf="/etc/cups/cups-pdf-relata-$port.conf"

say() { echo "cups: $*" >&2; }
fail() { say "$*"; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  fail "needs root or sudo: cupsd and the cups-pdf backend run as root"
fi

pid_file="$state/run/cupsd.pid"
running() { [ -f "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2>/dev/null; }

if [ "${1:-}" = stop ]; then
  if running; then
    "${as_root[@]}" kill "$(cat "$pid_file")"
    for _ in $(seq 1 50); do running || break; sleep 0.1; done
  fi
  rm -f "$pid_file"
  say "stopped"
  exit 0
fi
[ -z "${1:-}" ] || fail "usage: scripts/cups.sh [stop]"

# 1. the software
"$root/scripts/setup.sh"
[ -x /usr/sbin/cupsd ] || fail "cupsd is not installed (package cups)"
[ -f /usr/lib/cups/backend/cups-pdf ] || fail "the cups-pdf backend is not installed (package printer-driver-cups-pdf)"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || fail "$ppd is missing (package printer-driver-cups-pdf)"

# 2. a fresh configuration on every start, so that nothing a test left behind stays
if running; then
  "${as_root[@]}" kill "$(cat "$pid_file")"
  for _ in $(seq 1 50); do running || break; sleep 0.1; done
fi
"${as_root[@]}" rm -rf "$state"
mkdir -p "$state"/{etc/ppd,spool/tmp,cache,run,log,pdf,pdf-spool}
chmod 0755 "$state" "$state/pdf"
chmod 0700 "$state/pdf-spool"

cat >"$state/etc/cups-files.conf" <<CONF
ServerRoot $state/etc
RequestRoot $state/spool
TempDir $state/spool/tmp
CacheDir $state/cache
StateDir $state/run
AccessLog $state/log/access_log
ErrorLog $state/log/error_log
PageLog $state/log/page_log
User lp
Group lp
SystemGroup root
FileDevice No
Sandboxing Relaxed
CONF

# Loopback and a socket in our own folder only; no browsing, no web pages.
cat >"$state/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Listen $state/run/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
LogLevel warn
MaxLogSize 0
PreserveJobFiles No
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

cp "$ppd" "$state/etc/ppd/relata-pdf.ppd"
cp "$ppd" "$state/etc/ppd/relata-closed.ppd"
cat >"$state/etc/printers.conf" <<CONF
<DefaultPrinter relata-pdf>
Info Relata test printer
Location relata-test-room
DeviceURI cups-pdf:/relata-$port
State Idle
Accepting Yes
Shared No
</DefaultPrinter>
<Printer relata-closed>
Info Relata queue that refuses jobs
DeviceURI cups-pdf:/relata-$port
State Idle
Accepting No
Shared No
</Printer>
CONF
chmod 0600 "$state/etc/printers.conf"

# cups-pdf: every job as TITLE-job_N.pdf in our own folder. The queue turns
# PDF into PostScript with pdftocairo, whose fonts keep their characters, so
# that the text can be read back from those files.
"${as_root[@]}" tee "$pdf_conf" >/dev/null <<CONF
# Written by scripts/cups.sh of Lista de Precos for its test queues.
Out $state/pdf
AnonDirName $state/pdf
Spool $state/pdf-spool
Label 1
Grp root
UserUMask 0022
Log $state/log
LogType 3
CONF

# 3. running
"${as_root[@]}" /usr/sbin/cupsd -f -c "$state/etc/cupsd.conf" -s "$state/etc/cups-files.conf" \
  </dev/null >>"$state/log/cupsd.out" 2>&1 &
echo $! >"$pid_file"
export CUPS_SERVER="127.0.0.1:$port"
for _ in $(seq 1 50); do
  lpstat -r >/dev/null 2>&1 && break
  running || fail "cupsd ended at start; see $state/log/error_log and $state/log/cupsd.out"
  sleep 0.2
done
lpstat -r >/dev/null 2>&1 || fail "cupsd on port $port does not answer; see $state/log/error_log"
# On a loaded machine the scheduler may answer a moment before it lists the
# queues it read.
for _ in $(seq 1 50); do
  lpstat -p relata-pdf >/dev/null 2>&1 && break
  sleep 0.2
done
lpstat -p relata-pdf >/dev/null || fail "the queue relata-pdf is missing; see $state/log/error_log"
# PDF into PostScript with pdftocairo (see above); cupsd takes the option only
# through its own administration request.
lpadmin -p relata-pdf -o pdftops-renderer-default=pdftocairo

cat >"$state/env" <<ENV
export CUPS_SERVER=127.0.0.1:$port
export RELATA_TEST_CUPS_OUT=$state/pdf
export RELATA_TEST_CUPS_PRINTER=relata-pdf
export RELATA_TEST_CUPS_SPOOL=$state/spool
ENV
say "running on 127.0.0.1:$port with the queues relata-pdf and relata-closed; PDF files go to $state/pdf"
cat "$state/env"
