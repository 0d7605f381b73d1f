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
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
responder=""
trap '[ -z "$responder" ] || kill "$responder" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

source "$source_dir/tests/test_authority.sh"
issue vendor "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning
issue short "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning 0x1234
issue evil "/CN=Evil Ltd" codeSigning
# Evil's serial number under the vendor's name, from the same authority.
issue lookalike "/CN=Meadowbrook Gate Test Publisher/O=Test" codeSigning \
  "0x$(openssl x509 -in evil.crt -noout -serial | cut -d= -f2)"
export_pkcs12 vendor
export_pkcs12 evil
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
resign() { # folder osslsigncode-sign-options...: the program signed anew
  osslsigncode remove-signature -in "$1/meadowbrookgate_setup.exe" -out "$1.unsigned.exe" >/dev/null
  osslsigncode sign -readpass secret.txt -h sha256 "${@:2}" -in "$1.unsigned.exe" -out "$1.exe" >/dev/null
  mv "$1.exe" "$1/meadowbrookgate_setup.exe"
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

# 96 bytes inside the certificate table, its two lengths grown and the PE
# checksum made anew: the signature still verifies.
copy padded
/usr/bin/python3 -I -B - "$source_dir/scripts/lib" padded/meadowbrookgate_setup.exe <<'EOF'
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
copy described
resign described -pkcs12 vendor.p12 -n "Timestamp time: Jan 1 00:00:00 2026 GMT"
copy stamped
resign stamped -pkcs12 vendor.p12 -ts "$(timestamp_url)"
sed -i 's/^TIMESTAMPED: no$/TIMESTAMPED: yes/' stamped/BUILDINFO
resum stamped
# Its work done, the time-stamping authority ends: only the cases run on.
kill "$responder"
wait "$responder" || true
responder=""
copy nested
osslsigncode sign -pkcs12 evil.p12 -readpass secret.txt -h sha256 -nest -in p12/meadowbrookgate_setup.exe \
  -out nested.exe >/dev/null
mv nested.exe nested/meadowbrookgate_setup.exe
resum nested
# Bytes nobody signed where a reader might pass over them: a payload in
# place of the signature of the authority's copy that the signature carries,
# and an item after the last one SignedData names, beside a nested signature.
smuggle() { # folder from-folder forged-root|trailing
  cp -r "$2" "$1"
  /usr/bin/python3 -I -B - "$source_dir/scripts/lib" "$1/meadowbrookgate_setup.exe" "$3" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import pe_layout
from asn1crypto import cms, core
data = open(sys.argv[2], "rb").read()
info = cms.ContentInfo.load(pe_layout.table_signature(data, pe_layout.Layout(data)))
if sys.argv[3] == "forged-root":
    for choice in info["content"]["certificates"]:
        if choice.chosen.self_signed != "no":
            choice.chosen["signature_value"] = b"SMUGGLED-PAYLOAD-" * 15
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
copy compiler
sed -i 's/^PACKAGE: g++-mingw-w64-i686-posix .*/PACKAGE: g++-mingw-w64-i686-posix 99.0-other/' compiler/BUILDINFO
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
signer="signed by CN=Meadowbrook Gate Test Publisher, O=Test"
proven="is the build of $commit (MBG_WEBSITE_HOST=www.meadowbrookgate.com), $signer"
signed_by_vendor="$signer, certificate SHA-256 $(fingerprint vendor.crt), not time-stamped"
vendor_is="$signed_by_vendor; tagged v-test; in the history of $branch"
# folder | verifier's clone | shell | status | what the verdict says
cases=$(cat <<EOF
p12|clone|clean|0|$proven, certificate SHA-256 $(fingerprint vendor.crt), not time-stamped; tagged v-test; in the history of $branch
p12|clone|dirty|0|$vendor_is
token|clone|clean|0|$proven, certificate SHA-256 $(fingerprint short.crt)
token|clone|dirty|0|$proven, certificate SHA-256 $(fingerprint short.crt)
tampered|clone|clean|1|is NOT the build of $commit: its bytes differ from the rebuild with its signature attached from offset $offset (0x$(printf %X "$offset")) on, in section .text
padded|clone|clean|1|from offset $((security + 4)) (0x$(printf %X $((security + 4)))) on, in the PE headers; the certificate table ($((table + 96)) bytes, the rebuild $table)
blob|clone|clean|6|holds data no signer vouches for (unsigned attribute 1.3.6.1.4.1.42921.1.2.1)
stranger|clone|clean|6|the signature by CN=Meadowbrook Gate Test Publisher, O=Test: osslsigncode verify refuses it
borrowed|clone|clean|6|certificates that match its signer's issuer and serial number, where exactly one must
described|clone|clean|0|$vendor_is
stamped|clone|stamped|0|$signer, certificate SHA-256 $(fingerprint vendor.crt), time-stamped 20
forged-root|clone|clean|6|a certificate no signer uses: CN=Test Root
trailing|clone|clean|6|the signature is not in DER, or holds bytes beyond what its structures name
nested|clone|clean|9|$signed_by_vendor; also signed by CN=Evil Ltd, certificate SHA-256 $(fingerprint evil.crt), not time-stamped
compiler|clone|clean|0|g++-mingw-w64-i686-posix $(dpkg-query -W -f '${Version}' g++-mingw-w64-i686-posix) here, 99.0-other in BUILDINFO
escape|clone|clean|3|BUILDINFO is malformed: it holds a control character
sums|clone|clean|8|SHA256SUMS does not match: meadowbrookgate_setup.exe: FAILED
outside|clone|clean|8|SHA256SUMS has a line that is not a SHA-256 and a plain file name: '$(sha256sum outside.txt | cut -d' ' -f1)  ../outside.txt'
linked|clone|clean|8|SHA256SUMS is not a regular file
p12|orphan|clean|0|WARNING: no branch or tag of this clone holds $commit
EOF
)

# Each case in a process of its own, two at a time; its output in N.log.
check() { # n folder clone shell status text
  local environment=(env -i PATH=/usr/bin:/bin HOME="$work") authorities=ca.crt status=0
  [ "$4" != dirty ] || environment+=(CFLAGS=-O0 CXXFLAGS=-O0 LDFLAGS=-Wl,--image-base=0x500000 CMAKE_BUILD_TYPE=Debug MAKEFLAGS=-j9)
  [ "$4" != stamped ] || authorities=authorities.pem
  "${environment[@]}" "$3/scripts/verify-release" "$2" -CAfile "$authorities" >"$1.log" 2>&1 || status=$?
  [ "$status" = "$5" ] || { echo "$2 (row $1) ended with $status, not $5: $(cat "$1.log")"; return 1; }
  grep -qF -- "$6" "$1.log" || { echo "$2 (row $1): verify-release did not say '$6': $(cat "$1.log")"; return 1; }
  ! grep -q $'\e' "$1.log" || { echo "$2 (row $1): an escape character reached the terminal"; return 1; }
}
n=0
while IFS='|' read -r folder clone shell status text; do
  n=$((n + 1))
  check "$n" "$folder" "$clone" "$shell" "$status" "$text" >"$n.fault" &
  [ "$(jobs -rp | wc -l)" -lt 2 ] || wait -n || true
done <<<"$cases"
wait
faults=$(cat ./*.fault)
[ -z "$faults" ] || fail "$faults"
echo "$n cases of the release of $commit as expected; the token release's verdict: $(tail -n 1 3.log)"
