#!/usr/bin/env bash
# Makes, once a test run, what the release checks share, in FOLDER (made
# anew): a throwaway authority and the certificates, revocation lists and
# time-stamping authorities they need; the program signed in every way the
# signature checks judge (programs/NAME.exe); and two genuine releases of a
# one-commit copy of the sources as they are now, made from a shell with
# compiler and linker flags that would change the bytes of a build that
# took them: p12, signed with a .p12, and token, on a software token with a
# certificate whose serial number is short (0x1234), time-stamped.
# fixtures.env holds what the checks need to know of them.
#   make_release_fixtures.sh SOURCE_DIR UNSIGNED_PROGRAM FOLDER
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"
rm -rf "$3"
mkdir -p "$3/programs"
cd "$3"
cp "$2" unsigned.exe

source "$source_dir/tests/test_authority.sh"
publisher="/CN=Meadowbrook Gate Test Publisher/O=Test"
issue vendor "$publisher" codeSigning
issue short "$publisher" codeSigning 0x1234
export_pkcs12 vendor
make_token short
start_timestamp_authority
stamping=$(timestamp_url) stamping_responder=$responder
cat ca.crt tsa.crt >authorities.pem
# The releases first, from a clone each, of one commit: they build while
# the rest is made. The test authority's time-stamping authority stays up
# until the end.
mkdir p12-clone
tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C p12-clone -xf -
git -C p12-clone init -q
git -C p12-clone add -A
git -C p12-clone -c user.name=Test -c user.email=test@example.com commit -q -m "the release"
git -C p12-clone tag v-test
git clone -q p12-clone token-clone
release() { # name settings...
  CFLAGS=-O0 CXXFLAGS=-O0 LDFLAGS=-Wl,--image-base=0x500000 "$1-clone/scripts/release" "${@:2}" >"$1.log" 2>&1 ||
    fail "the $1 release failed: $(tail -5 "$1.log")"
  mv "$1-clone/dist/meadowbrookgate_setup-v-test" "$1"
}
release token -DMBG_SIGNING_PKCS11_MODULE="$softhsm_module" -DMBG_SIGNING_CERT="$PWD/short.chain.pem" \
  "-DMBG_SIGNING_KEY=pkcs11:token=Test-Vendor;object=short" -DMBG_SIGNING_PASSWORD_FILE="$PWD/secret.txt" \
  -DMBG_TIMESTAMP_URL="$stamping" &
token_release=$!
release p12 -DMBG_SIGNING_CERT="$PWD/vendor.p12" -DMBG_SIGNING_PASSWORD_FILE="$PWD/secret.txt" \
  -DMBG_TIMESTAMP_URL=none &
p12_release=$!

issue evil "/CN=Evil Ltd" codeSigning
# Evil's serial number under the vendor's name, from the same authority.
issue lookalike "$publisher" codeSigning "0x$(openssl x509 -in evil.crt -noout -serial | cut -d= -f2)"
# Signers Windows refuses: a key that may only encipher, a certificate for
# web servers.
issue enciphering "$publisher" codeSigning "" keyEncipherment
issue server "$publisher" serverAuth
# A distribution point where nothing listens: a port bound and let go.
closed_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
issue pointed "$publisher" codeSigning "" "" "crlDistributionPoints=URI:http://127.0.0.1:$closed_port/root.crl"
issue weaktsa "/CN=Test Weak TSA" critical,timeStamping
# Authorities under the root: one for web servers alone, with a code signer
# and a time-stamping authority that Windows refuses for it, and one for
# code, which the root revokes, with a code signer of its own. An
# authority of someone else's, which the checks do not trust, with a code
# signer; and an authority of its own making with the vendor's name.
issue webca "/CN=Test Web CA" serverAuth "" keyCertSign,cRLSign
issue codeca "/CN=Test Code CA" "" "" keyCertSign,cRLSign
issuer=self issue otherca "/CN=Other Root" "" "" keyCertSign
issuer=webca issue webcoder "$publisher" codeSigning
issuer=webca issue webtsa "/CN=Test Web TSA" critical,timeStamping
issuer=codeca issue codecoder "$publisher" codeSigning
issuer=otherca issue untrusted "$publisher" codeSigning
issuer=self issue stranger "$publisher" codeSigning "" digitalSignature,keyCertSign
for name in evil enciphering server webcoder codecoder untrusted stranger; do export_pkcs12 "$name"; done
# Its key with its own certificate alone, no authority's.
cp pointed.crt pointed.chain.pem
export_pkcs12 pointed

# The root's revocation lists: one that revokes nothing; one that revokes
# the vendor's certificate, fresh and long expired; one that revokes the
# authority for code too; and one in the root's name signed by a forger's key.
revocation_list unrevoked.crl
revoke vendor keyCompromise
revocation_list revoked.crl
revocation_list expired.crl -crl_lastupdate "$(date -u -d '-3 days' +%Y%m%d%H%M%SZ)" \
  -crl_nextupdate "$(date -u -d '-2 days' +%Y%m%d%H%M%SZ)"
revoke codeca cACompromise
revocation_list authority-revoked.crl
issuer=self issue forger "/CN=Test Root" "" "" keyCertSign,cRLSign
revocation_list forged.crl -keyfile forger.key -cert forger.crt

# programs/NAME.exe, signed from the unsigned program with the options given
# (SHA-256 unless -h), or from the program $in names (-nest: beside its own).
sign() { # name osslsigncode-sign-options...
  local digest=(-h sha256)
  [[ " ${*:2} " != *" -h "* ]] || digest=()
  osslsigncode sign -readpass secret.txt "${digest[@]}" "${@:2}" -in "${in:-unsigned.exe}" \
    -out "programs/$1.exe" >/dev/null
}
sign vendor -pkcs12 vendor.p12
for name in evil enciphering server stranger webcoder codecoder untrusted pointed; do sign "$name" -pkcs12 "$name.p12"; done
sign sha1 -pkcs12 vendor.p12 -h sha1
sign md5 -pkcs12 vendor.p12 -h md5
sign borrowed -pkcs12 evil.p12 -ac lookalike.crt
sign described -pkcs12 vendor.p12 -n "Timestamp time: Jan 1 00:00:00 2026 GMT"
osslsigncode add -addUnauthenticatedBlob -in programs/vendor.exe -out programs/blob.exe >/dev/null
in=programs/vendor.exe sign nested -pkcs12 evil.p12 -nest
# One byte of the code changed, and signed with the vendor's certificate.
text=$(/usr/bin/python3 -I -c 'import sys, pefile; print(next(s.PointerToRawData for s in pefile.PE(sys.argv[1]).sections
  if s.Name.rstrip(b"\0") == b".text"))' unsigned.exe)
code_offset=$((text + 64))
cp unsigned.exe tampered.exe
printf '\x90' | dd of=tampered.exe bs=1 seek="$code_offset" conv=notrunc 2>/dev/null
in=tampered.exe sign tampered -pkcs12 vendor.p12
# Time-stamped: by the test authority's TSA, by one that signs with SHA-1,
# and by one under the authority for web servers.
sign stamped -pkcs12 vendor.p12 -ts "$stamping"
for tsa in weaktsa:ca.crt:sha1 webtsa:webca.crt; do
  IFS=: read -r name certificates digest <<<"$tsa"
  start_timestamp_authority "$name" "$certificates" "$digest"
  sign "${name%tsa}stamped" -pkcs12 vendor.p12 -ts "$(timestamp_url)"
  kill "$responder" && wait "$responder" || true
done
responder=$stamping_responder

# Bytes nobody signed where a reader might pass over them: a payload in
# place of the signature of the authority's copy that the signature carries,
# and an item after the last one SignedData names, beside a nested signature;
# a second signer; and, harmless, certificates listed out of DER's order
# and the time-stamping authority's listed twice. And the vendor's signature
# of the tampered program on this one: as it is; with the program's digest
# it signs made this one's; and with the digest of that in its signed
# attributes made anew too.
forge() { # name from-name forged-root|trailing|two-signers|reordered|transplanted|redigested|reattributed
  /usr/bin/python3 -I -B - "$source_dir/scripts/release-lib" "programs/$2.exe" "programs/$1.exe" "$3" <<'EOF'
import hashlib, sys
sys.path.insert(0, sys.argv[1])
import pe_layout, signatures
from asn1crypto import cms, core
data = open(sys.argv[2], "rb").read()
how = sys.argv[4]
signed_by = open("programs/tampered.exe", "rb").read() if how in ("transplanted", "redigested", "reattributed") else data
info = cms.ContentInfo.load(pe_layout.table_signature(signed_by, pe_layout.Layout(signed_by)))
def in_given_order(self, force=False):  # a SET's members as listed, not sorted
    self._contents, self._header, self._trailer = b"".join(c.dump(force) for c in self), None, b""
signed = info["content"]
if how == "forged-root":
    for choice in signed["certificates"]:
        if choice.chosen.self_signed != "no":
            choice.chosen["signature_value"] = b"SMUGGLED-PAYLOAD-" * 15
elif how == "two-signers":
    signed["signer_infos"] = cms.SignerInfos([signed["signer_infos"][0]] * 2)
elif how in ("redigested", "reattributed"):
    content = signed["encap_content_info"]["content"].parse(signatures.SpcIndirectDataContent)
    content["message_digest"]["digest"] = pe_layout.authenticode_digest(data, pe_layout.Layout(data), "sha256")
    signed["encap_content_info"]["content"] = content
    if how == "reattributed":
        for attribute in signed["signer_infos"][0]["signed_attrs"]:
            if attribute["type"].native == "message_digest":
                attribute["values"] = [hashlib.sha256(content.contents).digest()]
elif how == "reordered":
    core.SetOf._set_contents = in_given_order
    signed["certificates"] = cms.CertificateSet(sorted(signed["certificates"], key=lambda c: c.dump(), reverse=True))
    token = signed["signer_infos"][0]["unsigned_attrs"][0]["values"][0]["content"]
    token["certificates"] = cms.CertificateSet(list(token["certificates"]) * 2)
signature = info.dump(force=True)
if how == "trailing":
    def tlv(tag, body):  # the tag, then the DER length and the body
        return bytes([tag]) + core.OctetString(body).dump()[1:]
    body = signed.contents + core.OctetString(b"J" * 1024).dump()
    signature = tlv(0x30, info["content_type"].dump() + tlv(0xA0, tlv(0x30, body)))
open(sys.argv[3], "wb").write(pe_layout.attach(pe_layout.strip(data), signature))
EOF
}
for forgery in forged-root two-signers transplanted redigested reattributed; do forge "$forgery" vendor "$forgery"; done
forge trailing nested trailing
forge reordered stamped reordered

wait "$token_release" && wait "$p12_release" || exit 1
mv p12-clone clone
cat >fixtures.env <<EOF
closed_port=$closed_port code_offset=$code_offset
commit=$(git -C clone rev-parse HEAD) branch=$(git -C clone symbolic-ref --short HEAD)
EOF
