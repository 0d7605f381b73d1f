# Sourced first by the check_*.sh scripts, whose first argument is the
# project's source folder: strict mode, source_dir, a work folder that goes
# at exit with the server the check started (responder), and fail.
# shellcheck shell=bash
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
responder=""
trap '[ -z "$responder" ] || kill "$responder" 2>/dev/null; rm -rf "$work"' EXIT

# A certificate file's SHA-256 fingerprint, as verify-release names it.
fingerprint() { # certificate
  openssl x509 -in "$1" -noout -fingerprint -sha256 | cut -d= -f2
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs each case of a table of verify-release's verdicts, "A|B|STATUS|WORDS"
# a line, two at a time: "RUN A B" once for each A and B, which share one
# run, its output and status kept under $work. Fails naming every case whose
# status is not STATUS, whose output lacks WORDS or holds a traceback or an
# escape character.
check_verdicts() { # cases run-command
  local -A runs
  local n=0 a b status text log said faults=""
  while IFS='|' read -r a b _; do
    [ -z "${runs[$a|$b]:-}" ] || continue
    runs[$a|$b]=$((++n))
    (said=0 && $2 "$a" "$b" >"$work/$n.log" 2>&1 || said=$? && echo "$said" >"$work/$n.status") &
    [ "$(jobs -rp | wc -l)" -lt 2 ] || wait -n || true
  done <<<"$1"
  wait
  while IFS='|' read -r a b status text; do
    log="$work/${runs[$a|$b]}.log" said=$(cat "$work/${runs[$a|$b]}.status")
    if grep -q Traceback "$log" || [ "$said" != "$status" ] || ! grep -qF -- "$text" "$log" || grep -q $'\e' "$log"; then
      faults+="$a ($b): status $said, not $status, or not '$text': $(cat "$log")"$'\n'
    fi
  done <<<"$1"
  [ -z "$faults" ] || fail "$faults"
  echo "$(wc -l <<<"$1") cases in $n runs of verify-release as expected"
}
