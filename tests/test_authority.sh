# Sourced by the signing and release tests: a throwaway certificate
# authority, made in the current folder (nothing secret is committed):
# ca.crt and its key, secret.txt with a fresh password in $secret, and
# issue and export_pkcs12 for the certificates it signs; a software token
# for their keys, and a time-stamping authority of its own.
# shellcheck shell=bash

# Every certificate of the tests, the authorities' too, comes from issue:
# NAME.key and NAME.crt, issued by $issuer (ca unless set; "self": of its
# own making), valid for two days, and NAME.chain.pem: the certificate, then
# its issuer's. Its serial number is SERIAL when given (and not empty), else
# a fresh one; its key usage KEY_USAGE, else digitalSignature, and it is an
# authority's when that holds keyCertSign; its extended key usage EXTENDED,
# none when empty; EXTENSION, when given, one more line of openssl's
# extension settings.
issue() { # name subject extended [serial] [key-usage] [extension]
  local usage=${5:-digitalSignature} from=${issuer:-ca} authority=CA:FALSE
  [[ $usage != *keyCertSign* ]] || authority=critical,CA:TRUE
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
  printf 'basicConstraints=%s\nkeyUsage=critical,%s\n%s\n%s\n' "$authority" "$usage" "${3:+extendedKeyUsage=$3}" \
    "${6:-}" >"$1.ext"
  local signer=(-CA "$from.crt" -CAkey "$from.key") serial=(-CAcreateserial)
  [ "$from" != self ] || signer=(-signkey "$1.key") serial=() from=$1
  [ -z "${4:-}" ] || serial=(-set_serial "$4")
  openssl x509 -req -in "$1.csr" "${signer[@]}" "${serial[@]}" -days 2 -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  if [ "$from" = "$1" ]; then cp "$1.crt" "$1.chain.pem"; else cat "$1.crt" "$from.crt" >"$1.chain.pem"; fi
}

secret="throwaway-$RANDOM$RANDOM"
printf '%s\n' "$secret" >secret.txt
issuer=self issue ca "/CN=Test Root" "" "" keyCertSign,cRLSign

# The root's database (ca.cnf), for openssl ca: certificates with dates of
# their own, revocations and revocation lists. revoke NAME revokes NAME.crt
# now, as superseded unless REASON is given; revocation_list writes FILE,
# signed by the root unless openssl ca options given name another key.
cat >ca.cnf <<EOF
[ca]
default_ca = root
[root]
database = $PWD/index.txt
new_certs_dir = $PWD
serial = $PWD/serial
crlnumber = $PWD/crlnumber
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
organizationName = optional
EOF
: >index.txt
openssl rand -hex 8 >serial
echo 01 >crlnumber
revoke() { # name [reason]
  openssl ca -config ca.cnf -cert ca.crt -keyfile ca.key -revoke "$1.crt" -crl_reason "${2:-superseded}" 2>/dev/null
}
revocation_list() { # file [openssl ca options]
  openssl ca -gencrl -crldays 2 -config ca.cnf -cert ca.crt -keyfile ca.key -out "$1" "${@:2}" 2>/dev/null
}

# NAME.p12: the key, the certificate and its issuer's (none for one of its
# own making), locked with secret.txt.
export_pkcs12() { # name
  local chain=()
  sed '1,/END CERTIFICATE/d' "$1.chain.pem" >"$1.issuers.pem"
  [ ! -s "$1.issuers.pem" ] || chain=(-certfile "$1.issuers.pem")
  openssl pkcs12 -export -inkey "$1.key" -in "$1.crt" "${chain[@]}" -passout file:secret.txt -out "$1.p12"
}

# A software token that lives in this folder only (SoftHSM2), labelled
# Test-Vendor, PIN $secret, with the keys of the NAMEs, each labelled by its
# name; exports SOFTHSM2_CONF and sets softhsm_module, its PKCS#11 module.
make_token() { # name...
  mkdir tokens
  printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$PWD/tokens" >softhsm2.conf
  export SOFTHSM2_CONF="$PWD/softhsm2.conf"
  softhsm2-util --init-token --free --label Test-Vendor --pin "$secret" --so-pin "so-$secret" >/dev/null
  local id=0 name
  for name in "$@"; do
    openssl pkcs8 -topk8 -nocrypt -in "$name.key" -out "$name.p8"
    softhsm2-util --import "$name.p8" --token Test-Vendor --label "$name" --id "0$((++id))" \
      --pin "$secret" >/dev/null
  done
  softhsm_module=$(find /usr/lib -name libsofthsm2.so -path '*softhsm*' | head -n 1)
  [ -n "$softhsm_module" ] || { echo "SoftHSM2's PKCS#11 module is not installed (scripts/bootstrap installs softhsm2)" >&2; return 1; }
}

# A time-stamping authority answering on 127.0.0.1 (timestamp_responder.py,
# beside this file), with its own certificate tsa.crt, or NAME's, issued
# before, with the authority certificates in the file CERTIFICATES in its
# answers, signing with DIGEST (sha256 unless given): sets responder, its
# process, for the caller to end; timestamp_url gives its URL once it
# answers.
start_timestamp_authority() { # [name certificates [digest]]
  local name=${1:-tsa}
  [ -n "${1:-}" ] || issuer=self issue tsa "/CN=Test TSA" critical,timeStamping
  cat >"$name.cnf" <<EOF
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = $PWD/$name.serial
crypto_device = builtin
signer_cert = $PWD/$name.crt
signer_key = $PWD/$name.key
${2:+certs = $PWD/$2}
signer_digest = ${3:-sha256}
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
  tsa_port_file=$PWD/$name.port
  python3 "$(dirname "${BASH_SOURCE[0]}")/timestamp_responder.py" "$PWD/$name.cnf" "$tsa_port_file" &
  responder=$!
}

timestamp_url() {
  local _
  for _ in $(seq 100); do [ -s "$tsa_port_file" ] && break; sleep 0.05; done
  echo "http://127.0.0.1:$(cat "$tsa_port_file")/"
}
