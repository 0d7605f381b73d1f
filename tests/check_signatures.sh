#!/usr/bin/env bash
# What scripts/verify-release -signature says of the program signed in
# every way the release fixtures sign it (tests/make_release_fixtures.sh):
# each signature Windows refuses, each forgery of a signature's bytes, and
# each revocation list, in a row of its own, with its status and words.
#   check_signatures.sh SOURCE_DIR FIXTURES
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"
cd "$2"
source fixtures.env

publisher="CN=Meadowbrook Gate Test Publisher, O=Test"
by="the signature by $publisher:"
rules="digests: program SHA-256, signer SHA-256, certificates SHA-256"
vendor="is signed by $publisher, certificate SHA-256 $(fingerprint vendor.crt)"
stamped="$vendor, time-stamped 20"
unpointed="revocation not checked: $publisher names no HTTP distribution point"
# program | trust (ca: the root; tsa: the root and its time-stamping
# authority), then verify-release's options | status | what it says
cases=$(cat <<EOF
vendor|ca|0|vendor.exe $vendor, not time-stamped; $rules; $unpointed
vendor|ca -CRLfile revoked.crl|6|$by its certificate was revoked on 20
vendor|ca -CRLfile revoked.crl|6|(key compromise)
vendor|ca -CRLfile expired.crl|0|revocation not checked: the newest list of CN=Test Root expired on 20
vendor|ca -CRLfile forged.crl|0|revocation not checked: no list of CN=Test Root is signed by its key
vendor|ca -CRLfile unrevoked.crl|0|$rules; not revoked (CRL of CN=Test Root, 20
vendor|ca -offline|0|; revocation not checked: network use is turned off (-offline)
codecoder|ca -CRLfile authority-revoked.crl|6|$by its certificate was revoked on 20
codecoder|ca -CRLfile authority-revoked.crl|6|(ca compromise)
untrusted|ca|6|$by its certificate does not chain to an authority trusted here
pointed|ca|0|is signed by $publisher, certificate SHA-256 $(fingerprint pointed.crt), not time-stamped; $rules
pointed|ca|0|; revocation not checked: the list at http://127.0.0.1:$closed_port/root.crl could not be had
blob|ca|6|holds data no signer vouches for (unsigned attribute 1.3.6.1.4.1.42921.1.2.1)
stranger|ca|6|$by $publisher is an authority's certificate
sha1|ca|6|$by the program digest is SHA-1, which Windows no longer trusts
md5|ca|6|$by the program digest is MD5, which Windows no longer trusts
enciphering|ca|6|the key of $publisher may not sign: its key usage is key_encipherment, without digitalSignature
server|ca|6|$by $publisher is not for code signing: its extended key usage is server_auth
webcoder|ca|6|$by the authority CN=Test Web CA is not for code signing: its extended key usage is server_auth
two-signers|ca|6|a signature has 2 signers, where it may have one
transplanted|ca|6|$by the program's digest it signs is not the program's
redigested|ca|6|$by its signed attributes do not hold the digest of what it signs
reattributed|ca|6|$by its certificate's key did not make its signature
borrowed|ca|6|certificates that match its signer's issuer and serial number, where exactly one must
described|ca|0|$vendor, not time-stamped; $rules
stamped|tsa|0|$stamped
stamped|tsa|0|time stamp SHA-256
stamped|ca|6|$by its time stamp does not verify against the signature it stamps
reordered|tsa|0|$stamped
weakstamped|tsa|6|$by its time stamp's signer: the signer's digest is SHA-1, which Windows no longer trusts
webstamped|tsa|6|its time stamp's signer: the authority CN=Test Web CA is not for time stamping: its extended key usage is server_auth
forged-root|ca|6|a certificate no signer uses: CN=Test Root
trailing|ca|6|the signature is not in DER, or holds bytes beyond what its structures name
nested|ca|9|$vendor, not time-stamped; $rules; $unpointed; also signed by CN=Evil Ltd, certificate SHA-256 $(fingerprint evil.crt)
tampered|ca|0|$vendor
EOF
)

verify() { # program trust-and-options
  local how authorities=authorities.pem
  read -r -a how <<<"$2"
  [ "${how[0]}" != ca ] || authorities=ca.crt
  env -i PATH=/usr/bin:/bin "$source_dir/scripts/verify-release" -signature "programs/$1.exe" -CAfile "$authorities" \
    "${how[@]:1}"
}
check_verdicts "$cases" verify
