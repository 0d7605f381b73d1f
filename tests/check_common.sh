# Sourced first by the check_*.sh scripts, whose first argument is the
# project's source folder: strict mode, source_dir, a work folder that goes
# at exit with the server the check started (responder), and fail.
# shellcheck shell=bash
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
responder=""
trap '[ -z "$responder" ] || kill "$responder" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
