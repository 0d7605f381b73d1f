#!/usr/bin/env bash
# What scripts/verify-release -signature says of signatures whose
# certificates were revoked, have expired or are not valid yet, weighed
# against their time stamps as Windows weighs them: a revocation or an
# expiry after the stamp leaves the signature standing; one at or before
# it, or with no stamp, does not; a signer whose certificate holds lifetime
# signing is judged now, stamp or not. The certificates that expire do so a
# few seconds after they sign, and the verdicts wait for that.
#   check_signature_times.sh SOURCE_DIR UNSIGNED_PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"
unsigned=$(realpath "$2")
cd "$work"
source "$source_dir/tests/test_authority.sh"
publisher="/CN=Meadowbrook Gate Test Publisher/O=Test"
lifetime_signing=1.3.6.1.4.1.311.10.3.13

utc() { date -u -d "@$1" '+%Y-%m-%d %H:%M:%S UTC'; }
# The clock past second SECOND, polled: for what must happen after what was
# done in that second.
wait_past() { # second
  while [ "$(date +%s)" -le "$1" ]; do sleep 0.05; done
}
# NAME.key and a request for NAME.crt.
request() { # name subject
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
}
# NAME.crt from its request, issued by the root for openssl's extension
# settings EXTENSIONS, valid from START to END (seconds since 1970).
issue_dated() { # name extensions start end
  printf '%b\n' "$2" >"$1.ext"
  openssl ca -batch -notext -config ca.cnf -cert ca.crt -keyfile ca.key -in "$1.csr" -out "$1.crt" \
    -extfile "$1.ext" -startdate "$(date -u -d "@$3" +%Y%m%d%H%M%SZ)" -enddate "$(date -u -d "@$4" +%Y%m%d%H%M%SZ)" \
    2>/dev/null
  cat "$1.crt" ca.crt >"$1.chain.pem"
}
code_signing_extensions='basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning'
authority_extensions='basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign'
# PROGRAM.exe: the unsigned program signed with NAME.p12, with the options given (-ts URL).
sign() { # program name [option...]: anew, when a retry signs it again
  rm -f "$1.exe"
  osslsigncode sign -pkcs12 "$2.p12" -readpass secret.txt -h sha256 "${@:3}" -in "$unsigned" -out "$1.exe" >/dev/null
}
# When the root's database says NAME.crt was revoked, as verify-release says it.
revoked_on() { # name
  local serial
  serial=$(openssl x509 -in "$1.crt" -noout -serial | cut -d= -f2)
  awk -F'\t' -v serial="$serial" '$4 == serial { print $3 }' index.txt |
    sed -E 's/^(..)(..)(..)(..)(..)(..)Z.*/20\1-\2-\3 \4:\5:\6 UTC/'
}

# The time-stamping authority is the root's, so its revocation is the root's to list.
issue stamper "/CN=Test Time Stamping" critical,timeStamping
start_timestamp_authority stamper ca.crt
for name in fresh later earlier; do
  issue "$name" "$publisher" codeSigning
  export_pkcs12 "$name"
done
issue lifelong "$publisher" "codeSigning,$lifetime_signing"
export_pkcs12 lifelong
# An authority under the root, and a signer it issued.
issue authority "/CN=Test Authority" "" "" keyCertSign
issuer=authority issue underling "$publisher" codeSigning
export_pkcs12 underling
# Valid from tomorrow on: a signer, and an authority with a signer of its own.
tomorrow=$(($(date +%s) + 86400))
request future "$publisher"
issue_dated future "$code_signing_extensions" "$tomorrow" $((tomorrow + 86400))
export_pkcs12 future
request dormant "/CN=Test Dormant Authority"
issue_dated dormant "$authority_extensions" "$tomorrow" $((tomorrow + 86400))
issuer=dormant issue sleeper "$publisher" codeSigning
export_pkcs12 sleeper
request mortal "$publisher"
request lifetime-mortal "$publisher"
revocation_list unrevoked.crl
url=$(timestamp_url)

# MAKE, which issues certificates that end at $VARIABLE and signs with
# them, run with that end LIFE seconds from now, for each life in turn until
# it is done before the end: on a loaded machine the first few seconds may
# pass before the signing is done.
before_the_end() { # variable make life...
  local life
  for life in "${@:3}"; do
    printf -v "$1" %s $(($(date +%s) + life))
    "$2"
    [ "$(date +%s)" -gt "${!1}" ] || return 0
  done
  fail "$2 took longer than ${*: -1} seconds, so no stamp fell inside a certificate's life"
}
# Certificates that end a few seconds from now, one of them for lifetime
# signing: they sign at once, stamped inside their lives and not, and are
# judged once they have ended.
make_mortals() {
  issue_dated mortal "$code_signing_extensions" $((ends - 60)) "$ends"
  issue_dated lifetime-mortal "$code_signing_extensions,$lifetime_signing" $((ends - 60)) "$ends"
  export_pkcs12 mortal
  export_pkcs12 lifetime-mortal
  sign expired mortal -ts "$url"
  sign expired-unstamped mortal
  sign lifetime-expired lifetime-mortal -ts "$url"
}
before_the_end ends make_mortals 5 20 60

sign fresh fresh -ts "$url"
sign lifelong lifelong -ts "$url"
sign future future -ts "$url"
sign future-unstamped future
sign sleeper sleeper -ts "$url"
sign later later -ts "$url"
sign later-unstamped later
sign underling underling -ts "$url"
# Revoked once the second of their stamps has passed: a signer, one for
# lifetime signing, and an authority above a signer.
wait_past "$(date +%s)"
for name in later lifelong authority; do revoke "$name"; done
# Revoked, and stamped once the second of that has passed.
revoke earlier
wait_past "$(date +%s)"
sign earlier earlier -ts "$url"
# Two more time-stamping authorities, each stamping once: one whose
# certificate ends a few seconds from now, and one whose key is then
# revoked as compromised, after its stamp.
# The mortal one's certificate is issued once its authority answers, which
# reads it at each request, so that its seconds go to stamping alone.
stamper=$responder
request mortal-stamper "/CN=Test Mortal Time Stamping"
issue stolen-stamper "/CN=Test Stolen Time Stamping" critical,timeStamping
make_mortal_stamper() {
  issue_dated mortal-stamper \
    "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping" \
    $((stamper_ends - 60)) "$stamper_ends"
  sign mortal-stamper-stamped fresh -ts "$stamping"
}
for name in mortal-stamper stolen-stamper; do
  start_timestamp_authority "$name" ca.crt
  stamping=$(timestamp_url)
  if [ "$name" = mortal-stamper ]; then
    before_the_end stamper_ends make_mortal_stamper 4 20 60
  else
    sign stolen-stamper-stamped fresh -ts "$stamping"
  fi
  kill "$responder" && wait "$responder" || true
done
responder=$stamper
wait_past "$(date +%s)"
revoke stolen-stamper keyCompromise
# The time-stamping authority revoked after all those stamps, before one more.
revoke stamper
wait_past "$(date +%s)"
sign stamped-by-revoked fresh -ts "$url"
revocation_list revoked.crl
wait_past "$((ends > stamper_ends ? ends : stamper_ends))"

signed_by() { # name
  echo "is signed by CN=Meadowbrook Gate Test Publisher, O=Test, certificate SHA-256 $(fingerprint "$1.crt")"
}
judged_now="its extended key usage holds lifetime signing ($lifetime_signing), so its time stamp does not extend it"
# program | verify-release's options after -CAfile | status | what the
# verdict says.
cases=$(cat <<EOF
fresh|-CRLfile unrevoked.crl|0|$(signed_by fresh), time-stamped 20
fresh|-CRLfile unrevoked.crl|0|; not revoked (CRL of CN=Test Root, 20
later|-CRLfile revoked.crl|0|$(signed_by later), time-stamped 20
later|-CRLfile revoked.crl|0|; revoked on $(revoked_on later) (superseded), after its time stamp of 20
later|-CRLfile revoked.crl|0|; its time stamp's signer's certificate was revoked on $(revoked_on stamper) (superseded), after its time stamp of 20
later-unstamped|-CRLfile revoked.crl|6|: its certificate was revoked on $(revoked_on later) (superseded)
earlier|-CRLfile revoked.crl|6|: its certificate was revoked on $(revoked_on earlier) (superseded)
underling|-CRLfile revoked.crl|0|; revoked on $(revoked_on authority) (superseded), after its time stamp of 20
stamped-by-revoked|-CRLfile revoked.crl|6|: its time stamp's signer's certificate was revoked on $(revoked_on stamper) (superseded)
mortal-stamper-stamped|-offline|0|$(signed_by fresh), time-stamped 20
stolen-stamper-stamped|-CRLfile revoked.crl|6|: its time stamp's signer's certificate was revoked on $(revoked_on stolen-stamper) (key compromise), after the time its own stamp states
lifelong|-offline|0|$(signed_by lifelong), time-stamped 20
lifelong|-CRLfile revoked.crl|6|: its certificate was revoked on $(revoked_on lifelong) (superseded); $judged_now
lifetime-expired|-offline|6|: its certificate expired on $(utc "$ends"); $judged_now
expired|-offline|0|$(signed_by mortal), time-stamped 20
expired-unstamped|-offline|6|: its certificate expired on $(utc "$ends"), and no time stamp shows it signed before
future|-offline|6|: its certificate is valid from $(utc "$tomorrow") to $(utc $((tomorrow + 86400))), and its time stamp of 20
future-unstamped|-offline|6|: its certificate is not valid until $(utc "$tomorrow"), and it is now 20
sleeper|-offline|6|: the certificate of the authority CN=Test Dormant Authority is valid from $(utc "$tomorrow") to
EOF
)

verify() { # program options
  local options
  read -r -a options <<<"$2"
  "$source_dir/scripts/verify-release" -signature "$1.exe" -CAfile ca.crt "${options[@]}"
}
# The time-stamping authority's work is done.
kill "$responder"
wait "$responder" || true
responder=""
check_verdicts "$cases" verify
