#!/usr/bin/env bash
# Releases made by scripts/release, and what scripts/verify-release says of
# them and of copies spoilt as someone who controls a release folder would
# spoil them. Two genuine releases: one signed with a .p12, one on a
# software token with a certificate whose serial number is short (0x1234),
# made from a shell with compiler and linker flags that change the bytes of
# a build that takes them; each proven from a clean shell
# and from one with compiler, linker, CMake and make settings. Each spoilt
# copy must get its status and name what is wrong. The release is of a
# one-commit copy of the sources as they are now.
#   check_release.sh SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"
cd "$work"

source "$source_dir/tests/test_authority.sh"
issue vendor "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning
issue short "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning 0x1234
issue evil "/CN=Evil Ltd" codeSigning
# Evil's serial number under the vendor's name, from the same authority.
issue lookalike "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning \
  "0x$(openssl x509 -in evil.crt -noout -serial | cut -d= -f2)"
# Signers Windows refuses: a key that may only encipher, a certificate for
# web servers.
issue enciphering "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning "" keyEncipherment
issue server "/CN=Meadowbrook Gate Test Publisher/O=Test" serverAuth
# A distribution point where nothing listens: a port bound and let go.
closed_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
issue pointed "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning "" "" \
  "crlDistributionPoints=URI:http://127.0.0.1:$closed_port/root.crl"
# An authority for web servers alone, under the root, and a code signer and
# a time-stamping authority it issued, which Windows refuses for it.
printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\nextendedKeyUsage=serverAuth\n' >webca.ext
openssl req -newkey rsa:2048 -nodes -keyout webca.key -out webca.csr -subj "/CN=Test Web CA" 2>/dev/null
openssl x509 -req -in webca.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile webca.ext -out webca.crt \
  2>/dev/null
issuer=webca issue webcoder "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning
issuer=webca issue webtsa "/CN=Test Web TSA" critical,timeStamping
for name in vendor evil enciphering server; do export_pkcs12 "$name"; done
openssl pkcs12 -export -inkey webcoder.key -in webcoder.crt -certfile webca.crt -passout file:secret.txt -out webcoder.p12
# Its key with its own certificate alone, no authority's.
openssl pkcs12 -export -inkey pointed.key -in pointed.crt -passout file:secret.txt -out pointed.p12
# The authority's revocation lists: one that revokes nothing, then one that
# revokes the vendor's certificate.
printf '[ca]\ndefault_ca=root\n[root]\ndatabase=%s/index.txt\ncrlnumber=%s/crlnumber\ndefault_md=sha256\n' \
  "$PWD" "$PWD" >crl.cnf
: >index.txt
echo 01 >crlnumber
revocation_list() { # file [key certificate]: signed by the authority, unless another key is given
  openssl ca -gencrl -crldays 2 -config crl.cnf -keyfile "${2:-ca.key}" -cert "${3:-ca.crt}" -out "$1" 2>/dev/null
}
revocation_list unrevoked.crl
openssl ca -config crl.cnf -keyfile ca.key -cert ca.crt -revoke vendor.crt -crl_reason keyCompromise 2>/dev/null
revocation_list revoked.crl
# The same, in the authority's name, signed by a key of a forger's own.
openssl req -x509 -newkey rsa:2048 -nodes -keyout forger.key -out forger.crt -days 2 -subj "/CN=Test Root" 2>/dev/null
revocation_list forged.crl forger.key forger.crt
openssl req -x509 -newkey rsa:2048 -nodes -keyout stranger.key -out stranger.crt -days 2 \
  -subj "/CN=Meadowbrook Gate Test Publisher/O=Test" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl pkcs12 -export -inkey stranger.key -in stranger.crt -passout file:secret.txt -out stranger.p12
make_token short
start_timestamp_authority
cat ca.crt tsa.crt >authorities.pem

mkdir clone
tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C clone -xf -
git -C clone init -q
git -C clone add -A
git -C clone -c user.name=Test -c user.email=test@example.com commit -q -m "the release"
git -C clone tag v-test
commit=$(git -C clone rev-parse HEAD)
branch=$(git -C clone symbolic-ref --short HEAD)
made=clone/dist/meadowbrookgate_setup-v-test

# A checkout with a change that is not committed is refused, and so is a
# setting that would change the program without BUILDINFO saying so.
echo "// not committed" >>clone/ui/main.cpp
if said=$(clone/scripts/release 2>&1); then
  fail "a checkout with uncommitted changes was released"
fi
grep -q "uncommitted changes" <<<"$said" || fail "the refusal does not say why: $said"
git -C clone checkout -q ui/main.cpp
if said=$(clone/scripts/release -DCMAKE_CXX_FLAGS=-O0 2>&1); then
  fail "a release was made with CMAKE_CXX_FLAGS"
fi
grep -q "not taken: -DCMAKE_CXX_FLAGS=-O0" <<<"$said" || fail "the refusal does not name the setting: $said"

release() { # folder settings...: made from a shell with compiler flags set
  CFLAGS=-O0 CXXFLAGS=-O0 LDFLAGS=-Wl,--image-base=0x500000 clone/scripts/release "${@:2}" >"$1.log" 2>&1 ||
    fail "the release failed: $(tail -5 "$1.log")"
  mv "$made" "$1"
}
release p12 -DMBG_SIGNING_CERT="$work/vendor.p12" -DMBG_SIGNING_PASSWORD_FILE="$work/secret.txt" \
  -DMBG_TIMESTAMP_URL=none
release token -DMBG_SIGNING_PKCS11_MODULE="$softhsm_module" -DMBG_SIGNING_CERT="$work/short.chain.pem" \
  "-DMBG_SIGNING_KEY=pkcs11:token=Test-Vendor;object=short" -DMBG_SIGNING_PASSWORD_FILE="$work/secret.txt" \
  -DMBG_TIMESTAMP_URL=none
grep -qx "COMMIT: $commit" p12/BUILDINFO || fail "BUILDINFO does not name the commit"
grep -qx "SIGNED: yes" token/BUILDINFO || fail "the release with a short serial number is not signed in BUILDINFO"

copy() { # name: a copy of the .p12 release, to spoil
  cp -r p12 "$1"
}
resum() { # folder: SHA256SUMS made anew, so only the spoilt part is wrong
  (cd "$1" && sha256sum meadowbrookgate_setup.exe BUILDINFO >SHA256SUMS)
}
resign() { # folder osslsigncode-sign-options...: the program signed anew (SHA-256 unless -h)
  osslsigncode remove-signature -in "$1/meadowbrookgate_setup.exe" -out "$1.unsigned.exe" >/dev/null
  local digest=(-h sha256)
  [[ " ${*:2} " != *" -h "* ]] || digest=()
  osslsigncode sign -readpass secret.txt "${digest[@]}" "${@:2}" -in "$1.unsigned.exe" -out "$1.exe" >/dev/null
  mv "$1.exe" "$1/meadowbrookgate_setup.exe"
  resum "$1"
}
rerecord() { # folder: BUILDINFO names the signer the program now has
  grep -v '^SIGNE\|^TIMESTAMPED' "$1/BUILDINFO" >"$1.buildinfo"
  /usr/bin/python3 -I -B "$source_dir/scripts/release-lib/signatures.py" "$1/meadowbrookgate_setup.exe" |
    grep -v '^UNSIGNED_SHA256' >>"$1.buildinfo"
  mv "$1.buildinfo" "$1/BUILDINFO"
  resum "$1"
}

# One byte of the code changed, and signed again with the same certificate.
copy tampered
osslsigncode remove-signature -in tampered/meadowbrookgate_setup.exe -out tampered.exe >/dev/null
text=$(i686-w64-mingw32-objdump -h tampered.exe | awk '$2 == ".text" { print $6 }')
offset=$((16#$text + 64))
printf '\x90' | dd of=tampered.exe bs=1 seek="$offset" conv=notrunc 2>/dev/null
osslsigncode sign -pkcs12 vendor.p12 -readpass secret.txt -h sha256 -in tampered.exe -out tampered.signed.exe >/dev/null
mv tampered.signed.exe tampered/meadowbrookgate_setup.exe
resum tampered
# The same byte changed under the signature, now broken, that it had, and
# bytes appended with no header changed.
copy broken
printf '\x90' | dd of=broken/meadowbrookgate_setup.exe bs=1 seek="$offset" conv=notrunc 2>/dev/null
printf 'appended' >>broken/meadowbrookgate_setup.exe
resum broken

# 96 bytes inside the certificate table, its two lengths grown and the PE
# checksum made anew: the signature still verifies.
copy padded
/usr/bin/python3 -I -B - "$source_dir/scripts/release-lib" padded/meadowbrookgate_setup.exe <<'EOF'
import struct, sys
sys.path.insert(0, sys.argv[1])
import pe_layout
data = bytearray(open(sys.argv[2], "rb").read())
layout = pe_layout.Layout(data)
struct.pack_into("<I", data, layout.security_entry_offset + 4, layout.table_size + 96)
struct.pack_into("<I", data, layout.table_offset, layout.table_size + 96)
data += b"\xcc" * 96
open(sys.argv[2], "wb").write(pe_layout.with_checksum(data, layout))
EOF
resum padded
osslsigncode verify -CAfile ca.crt -in padded/meadowbrookgate_setup.exe >/dev/null ||
  fail "the padded program's signature does not verify, so it tests nothing"

copy blob
osslsigncode add -addUnauthenticatedBlob -in p12/meadowbrookgate_setup.exe -out blob.exe >/dev/null
mv blob.exe blob/meadowbrookgate_setup.exe
resum blob
copy stranger
resign stranger -pkcs12 stranger.p12
# Signed by Evil, whose certificate the authority issued, beside a
# certificate with the vendor's name and Evil's serial number.
copy borrowed
resign borrowed -pkcs12 evil.p12 -ac lookalike.crt
# Signatures Windows refuses, all in one release: SHA-1 outside; nested,
# MD5, a key that may only encipher, a certificate for web servers, a
# self-made authority's and one under an authority for web servers.
copy refused
resign refused -pkcs12 vendor.p12 -h sha1
for nested in "vendor.p12 -h md5" "enciphering.p12 -h sha256" "server.p12 -h sha256" "stranger.p12 -h sha256" \
  "webcoder.p12 -h sha256"; do
  read -r -a nested <<<"$nested"
  osslsigncode sign -readpass secret.txt -nest -pkcs12 "${nested[@]}" -in refused/meadowbrookgate_setup.exe \
    -out refused.exe >/dev/null
  mv refused.exe refused/meadowbrookgate_setup.exe
done
resum refused
copy pointed
resign pointed -pkcs12 pointed.p12
rerecord pointed
copy unclaimed
sed -i 's/^SIGNED: yes$/SIGNED: no/; /^SIGNER/d; /^TIMESTAMPED/d' unclaimed/BUILDINFO
resum unclaimed
copy described
resign described -pkcs12 vendor.p12 -n "Timestamp time: Jan 1 00:00:00 2026 GMT"
copy stamped
resign stamped -pkcs12 vendor.p12 -ts "$(timestamp_url)"
sed -i 's/^TIMESTAMPED: no$/TIMESTAMPED: yes/' stamped/BUILDINFO
resum stamped
stop_timestamp_authority() {
  kill "$responder"
  wait "$responder" || true
  responder=""
}
stop_timestamp_authority
start_timestamp_authority webtsa webca.crt
copy webstamped
resign webstamped -pkcs12 vendor.p12 -ts "$(timestamp_url)"
sed -i 's/^TIMESTAMPED: no$/TIMESTAMPED: yes/' webstamped/BUILDINFO
resum webstamped
# Their work done, the time-stamping authorities end: only the cases run on.
stop_timestamp_authority
copy nested
osslsigncode sign -pkcs12 evil.p12 -readpass secret.txt -h sha256 -nest -in p12/meadowbrookgate_setup.exe \
  -out nested.exe >/dev/null
mv nested.exe nested/meadowbrookgate_setup.exe
resum nested
# Bytes nobody signed where a reader might pass over them: a payload in
# place of the signature of the authority's copy that the signature carries,
# and an item after the last one SignedData names, beside a nested signature;
# a second signer; and, harmless, certificates listed out of DER's order
# and the time-stamping authority's listed twice. And the vendor's signature
# of another program (the one a code byte was changed in) on this one: as it
# is; with the program's digest it signs made this one's; and with the
# digest of that in its signed attributes made anew too.
smuggle() { # folder from-folder forged-root|trailing|two-signers|reordered|transplanted|redigested|reattributed
  cp -r "$2" "$1"
  /usr/bin/python3 -I -B - "$source_dir/scripts/release-lib" "$1/meadowbrookgate_setup.exe" "$3" <<'EOF'
import hashlib, sys
sys.path.insert(0, sys.argv[1])
import pe_layout, signatures
from asn1crypto import cms, core
data = open(sys.argv[2], "rb").read()
signed_by = open("tampered/meadowbrookgate_setup.exe", "rb").read() if sys.argv[3] in (
    "transplanted", "redigested", "reattributed") else data
info = cms.ContentInfo.load(pe_layout.table_signature(signed_by, pe_layout.Layout(signed_by)))
def in_given_order(self, force=False):  # a SET's members as listed, not sorted
    self._contents, self._header, self._trailer = b"".join(c.dump(force) for c in self), None, b""
if sys.argv[3] == "forged-root":
    for choice in info["content"]["certificates"]:
        if choice.chosen.self_signed != "no":
            choice.chosen["signature_value"] = b"SMUGGLED-PAYLOAD-" * 15
    signature = info.dump(force=True)
elif sys.argv[3] == "two-signers":
    info["content"]["signer_infos"] = cms.SignerInfos([info["content"]["signer_infos"][0]] * 2)
    signature = info.dump(force=True)
elif sys.argv[3] in ("transplanted", "redigested", "reattributed"):
    signed = info["content"]
    if sys.argv[3] != "transplanted":
        content = signed["encap_content_info"]["content"].parse(signatures.SpcIndirectDataContent)
        content["message_digest"]["digest"] = pe_layout.authenticode_digest(data, pe_layout.Layout(data), "sha256")
        signed["encap_content_info"]["content"] = content
    if sys.argv[3] == "reattributed":
        for attribute in signed["signer_infos"][0]["signed_attrs"]:
            if attribute["type"].native == "message_digest":
                attribute["values"] = [hashlib.sha256(content.contents).digest()]
    signature = info.dump(force=True)
elif sys.argv[3] == "reordered":
    core.SetOf._set_contents = in_given_order
    signed = info["content"]
    signed["certificates"] = cms.CertificateSet(sorted(signed["certificates"], key=lambda c: c.dump(), reverse=True))
    token = signed["signer_infos"][0]["unsigned_attrs"][0]["values"][0]["content"]
    token["certificates"] = cms.CertificateSet(list(token["certificates"]) * 2)
    signature = info.dump(force=True)
else:
    def tlv(tag, body):  # the tag, then the DER length and the body
        return bytes([tag]) + core.OctetString(body).dump()[1:]
    body = info["content"].contents + core.OctetString(b"J" * 1024).dump()
    signature = tlv(0x30, info["content_type"].dump() + tlv(0xA0, tlv(0x30, body)))
open(sys.argv[2], "wb").write(pe_layout.attach(pe_layout.strip(data), signature))
EOF
  resum "$1"
}
smuggle forged-root p12 forged-root
smuggle trailing nested trailing
smuggle two-signers p12 two-signers
smuggle reordered stamped reordered
for forgery in transplanted redigested reattributed; do smuggle "$forgery" p12 "$forgery"; done
copy compiler
sed -i 's/^PACKAGE: g++-mingw-w64-i686-posix .*/PACKAGE: g++-mingw-w64-i686-posix 99.0-other\\e/' compiler/BUILDINFO
resum compiler
copy escape
sed -i 's/^\(PACKAGE: cmake .*\)$/\1\x1b[8m/' escape/BUILDINFO
resum escape
copy sums
[ "$(head -c 1 sums/SHA256SUMS)" = 0 ] && digit=1 || digit=0
sed -i "1s/^./$digit/" sums/SHA256SUMS
copy outside
echo outside >outside.txt
(cd outside && sha256sum ../outside.txt >>SHA256SUMS)
copy linked
mv linked/SHA256SUMS linked.sums
ln -s "$work/linked.sums" linked/SHA256SUMS
copy named
echo "$(sha256sum <p12/BUILDINFO | cut -d' ' -f1)  notes.txt" >>named/SHA256SUMS
copy hardlinked
ln hardlinked/BUILDINFO hardlinked.buildinfo
# Each BUILDINFO key deleted in turn, and each value changed in turn (its
# last character made 0, or 1 where it was 0): rows of the table below.
buildinfo_cases=""
for key in $(cut -d: -f1 p12/BUILDINFO | sort -u); do
  copy "without-$key"
  sed -i "/^$key: /d" "without-$key/BUILDINFO"
  resum "without-$key"
  copy "changed-$key"
  sed -i "0,/^$key: /{/^$key: /{s/0\$/1/;t;s/.\$/0/}}" "changed-$key/BUILDINFO"
  resum "changed-$key"
  changed="any|verify-release: "
  [[ $key != SIGNER* ]] || changed="6|in BUILDINFO, "
  buildinfo_cases+="without-$key|clone|clean|3|BUILDINFO is malformed: it has no $key line"$'\n'
  buildinfo_cases+="changed-$key|clone|clean|$changed"$'\n'
done
# A clone in which no branch or tag holds the commit.
git clone -q clone orphan
git -C orphan checkout -q --detach
git -C orphan branch -q -D "$branch"
git -C orphan remote remove origin
git -C orphan tag -d v-test >/dev/null

# The certificate table's directory entry, and the table's size.
security=$(($(od -An -tu4 -j 60 -N 4 p12/meadowbrookgate_setup.exe) + 152))
table=$(($(stat -c %s p12/meadowbrookgate_setup.exe) - $(stat -c %s tampered.exe)))
fingerprint() { openssl x509 -in "$1" -noout -fingerprint -sha256 | cut -d= -f2; }
publisher="CN=Meadowbrook Gate Test Publisher, O=Test"
signer="signed by $publisher"
built="is the build of $commit (MBG_WEBSITE_HOST=www.meadowbrookgate.com)"
proven="$built, $signer"
rules="digests: program SHA-256, signer SHA-256, certificates SHA-256"
signed_by_vendor="$signer, certificate SHA-256 $(fingerprint vendor.crt), not time-stamped; $rules"
signed_by_vendor+="; revocation not checked: $publisher names no HTTP distribution point"
vendor_is="$signed_by_vendor; tagged v-test; in the history of $branch"
# folder | verifier's clone | shell, then verify-release's options | status
# (any: whatever it is, with its reason) | what the verdict says. Rows with
# the same folder, clone, shell and options share one run.
cases=$(cat <<EOF
p12|clone|clean|0|$built, $vendor_is
p12|clone|clean -CRLfile revoked.crl|6|its certificate was revoked on 20
p12|clone|clean -CRLfile revoked.crl|6|(key compromise)
p12|clone|clean -CRLfile forged.crl|0|revocation not checked: no list of CN=Test Root is signed by its key
p12|clone|dirty -CRLfile unrevoked.crl|0|$proven, certificate SHA-256 $(fingerprint vendor.crt), not time-stamped; $rules; not revoked (CRL of CN=Test Root, 20
token|clone|clean|0|$proven, certificate SHA-256 $(fingerprint short.crt)
token|clone|dirty -offline|0|$proven, certificate SHA-256 $(fingerprint short.crt)
token|clone|dirty -offline|0|; revocation not checked: network use is turned off (-offline)
broken|clone|clean|1|from offset $offset (0x$(printf %X "$offset")) on, in section .text; what follows the certificate table
tampered|clone|clean|1|is NOT the build of $commit: its bytes differ from the rebuild with its signature attached from offset $offset (0x$(printf %X "$offset")) on, in section .text
padded|clone|clean|1|from offset $((security + 4)) (0x$(printf %X $((security + 4)))) on, in the PE headers; the certificate table ($((table + 96)) bytes, the rebuild $table)
blob|clone|clean|6|holds data no signer vouches for (unsigned attribute 1.3.6.1.4.1.42921.1.2.1)
stranger|clone|clean|6|the signature by $publisher: $publisher is an authority's certificate
refused|clone|clean|6|the signature by $publisher: the program digest is SHA-1, which Windows no longer trusts
refused|clone|clean|6|the signature by $publisher: the program digest is MD5, which Windows no longer trusts
refused|clone|clean|6|the key of $publisher may not sign: its key usage is key_encipherment, without digitalSignature
refused|clone|clean|6|the signature by $publisher: $publisher is not for code signing: its extended key usage is server_auth
refused|clone|clean|6|the signature by $publisher: $publisher is an authority's certificate
refused|clone|clean|6|the signature by $publisher: the authority CN=Test Web CA is not for code signing: its extended key usage is server_auth
pointed|clone|clean|0|$proven, certificate SHA-256 $(fingerprint pointed.crt), not time-stamped; $rules
pointed|clone|clean|0|; revocation not checked: the list at http://127.0.0.1:$closed_port/root.crl could not be had
unclaimed|clone|clean|6|BUILDINFO says SIGNED: no, but the program is signed by $publisher
two-signers|clone|clean|6|a signature has 2 signers, where it may have one
transplanted|clone|clean|6|the signature by $publisher: the program's digest it signs is not the program's
redigested|clone|clean|6|the signature by $publisher: its signed attributes do not hold the digest of what it signs
reattributed|clone|clean|6|the signature by $publisher: its certificate's key did not make its signature
borrowed|clone|clean|6|certificates that match its signer's issuer and serial number, where exactly one must
described|clone|clean|0|$vendor_is
stamped|clone|stamped|0|$signer, certificate SHA-256 $(fingerprint vendor.crt), time-stamped 20
stamped|clone|clean|6|its time stamp does not verify against the signature it stamps
webstamped|clone|clean|6|its time stamp's signer: the authority CN=Test Web CA is not for time stamping: its extended key usage is server_auth
reordered|clone|stamped|0|$signer, certificate SHA-256 $(fingerprint vendor.crt), time-stamped 20
forged-root|clone|clean|6|a certificate no signer uses: CN=Test Root
trailing|clone|clean|6|the signature is not in DER, or holds bytes beyond what its structures name
nested|clone|clean|9|$signed_by_vendor; also signed by CN=Evil Ltd, certificate SHA-256 $(fingerprint evil.crt), not time-stamped
compiler|clone|clean|0|g++-mingw-w64-i686-posix $(dpkg-query -W -f '${Version}' g++-mingw-w64-i686-posix) here, 99.0-other\x5ce in BUILDINFO
escape|clone|clean|3|BUILDINFO is malformed: it holds a control character
sums|clone|clean|8|SHA256SUMS does not match: meadowbrookgate_setup.exe: FAILED
outside|clone|clean|8|SHA256SUMS has a line that is not a SHA-256 and a plain file name: '$(sha256sum outside.txt | cut -d' ' -f1)  ../outside.txt'
linked|clone|clean|8|SHA256SUMS is not a regular file
named|clone|clean|8|SHA256SUMS names notes.txt, which is not a file of the release
hardlinked|clone|clean|3|hardlinked/BUILDINFO is not a regular file of its own
p12|orphan|clean|0|WARNING: no branch or tag of this clone holds $commit
$buildinfo_cases
EOF
)

# Each run in a process of its own, two at a time: its output in N.log, its
# status in N.status.
run() { # n folder clone shell-and-options
  local environment=(env -i PATH=/usr/bin:/bin HOME="$work") authorities=ca.crt status=0 how
  read -r -a how <<<"$4"
  [ "${how[0]}" != dirty ] || environment+=(CFLAGS=-O0 CXXFLAGS=-O0 LDFLAGS=-Wl,--image-base=0x500000 CMAKE_BUILD_TYPE=Debug MAKEFLAGS=-j9)
  [ "${how[0]}" != stamped ] || authorities=authorities.pem
  "${environment[@]}" "$3/scripts/verify-release" "$2" -CAfile "$authorities" "${how[@]:1}" >"$1.log" 2>&1 || status=$?
  echo "$status" >"$1.status"
}
check() { # n folder status text
  local status
  status=$(cat "$1.status")
  ! grep -q Traceback "$1.log" || { echo "$2 (run $1) ended in a traceback: $(cat "$1.log")"; return 1; }
  [ "$status" = "$3" ] || [ "$3" = any ] || { echo "$2 (run $1) ended with $status, not $3: $(cat "$1.log")"; return 1; }
  grep -qF -- "$4" "$1.log" || { echo "$2 (run $1): verify-release did not say '$4': $(cat "$1.log")"; return 1; }
  ! grep -q $'\e' "$1.log" || { echo "$2 (run $1): an escape character reached the terminal"; return 1; }
}
declare -A runs
n=0
while IFS='|' read -r folder clone shell _; do
  [ -n "$folder" ] && [ -z "${runs[$folder|$clone|$shell]:-}" ] || continue
  n=$((n + 1))
  runs[$folder|$clone|$shell]=$n
  run "$n" "$folder" "$clone" "$shell" &
  [ "$(jobs -rp | wc -l)" -lt 2 ] || wait -n || true
done <<<"$cases"
wait
faults="" fault="" rows=0
while IFS='|' read -r folder clone shell status text; do
  [ -n "$folder" ] || continue
  rows=$((rows + 1))
  fault=$(check "${runs[$folder|$clone|$shell]}" "$folder" "$status" "$text") || faults+="$fault"$'\n'
done <<<"$cases"
[ -z "$faults" ] || fail "$faults"
echo "$rows cases in $n runs of the release of $commit as expected; the token release's verdict:" \
  "$(tail -n 1 "${runs[token|clone|clean]}.log")"
