#!/usr/bin/python3 -I
"""The rules scripts/verify-release decides a release by, each where it is
decided, on the release fixtures (tests/make_release_fixtures.sh): where
the shipped bytes and the rebuild with its signature attached differ, in
words; BUILDINFO with each key left out or changed; SHA256SUMS and the
files of the release folder; the signer BUILDINFO records; and which tags
and branches hold the commit.
    check_release_rules.py SOURCE_DIR FIXTURES"""
import importlib.machinery
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from datetime import timedelta

sys.dont_write_bytecode = True
SOURCE, FIXTURES = (os.path.abspath(path) for path in sys.argv[1:3])
faults = []


def verifier(root):
    """scripts/verify-release of the tree at ROOT, as a module."""
    loader = importlib.machinery.SourceFileLoader("verify_release", os.path.join(root, "scripts", "verify-release"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def expect(what, got, *words):
    if not all(word in got for word in words):
        faults.append("%s: %r does not say %s" % (what, got, " and ".join(repr(word) for word in words)))


def given_up(call):
    try:
        call()
    except verify.GiveUp as refusal:
        return "%d %s" % (refusal.status, " ".join(refusal.lines))
    return "0 taken"


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as source:
        return source.read()


verify = verifier(SOURCE)
pe_layout, signatures = verify.pe_layout, verify.signatures
env = dict(line.split("=", 1) for line in fixture("fixtures.env").decode().split())

# The shipped program, and the unsigned rebuild with the shipped signature
# attached: equal, or the first differing offset and each differing region.
unsigned, vendor = fixture("unsigned.exe"), fixture("programs/vendor.exe")
layout = pe_layout.Layout(vendor)
der = pe_layout.table_signature(vendor, layout)
code = int(env["code_offset"])
changed = vendor[:code] + b"\x90" + vendor[code + 1:]
padded = bytearray(vendor)
struct.pack_into("<I", padded, layout.security_entry_offset + 4, layout.table_size + 96)
struct.pack_into("<I", padded, layout.table_offset, layout.table_size + 96)
padded = bytes(pe_layout.with_checksum(padded + b"\xcc" * 96, layout))
rechecked = bytearray(vendor)
rechecked[layout.checksum_offset] ^= 1
security = layout.security_entry_offset + 4
for name, shipped, *words in [
        ("tampered", fixture("programs/tampered.exe"), "%d in ['section .text']" % code),
        ("broken", changed + b"appended", "%d in ['section .text', 'what follows the certificate table']" % code),
        ("appended", vendor + b"appended", "%d in ['what follows the certificate table']" % len(vendor)),
        ("padded", padded, "%d in ['the PE headers', 'the certificate table (%d bytes, the rebuild %d)'"
         % (security, layout.table_size + 96, layout.table_size)),
        ("checksum", bytes(rechecked), "in ['the PE headers (the checksum alone)']"),
        ("the build", vendor, "None")]:
    found = verify.differences(shipped, pe_layout.attach(unsigned, pe_layout.table_signature(
        shipped, pe_layout.Layout(shipped))))
    expect(name, "None" if found is None else "%d in %s" % found, *words)

# BUILDINFO: each key left out, each value changed (its last character made
# 0, or 1 where it was 0), and bytes it may not hold: malformed (3), or
# taken; never anything else.
buildinfo = fixture("p12/BUILDINFO").decode()
settings = verify.release_settings()
lines = buildinfo.splitlines(keepends=True)
keys = sorted({line.split(":")[0] for line in lines})
for key in keys:
    without = "".join(line for line in lines if not line.startswith(key + ": "))
    expect("without " + key, given_up(lambda: verify.read_buildinfo(without.encode(), settings)),
           "3 BUILDINFO is malformed: it has no %s line" % key)
    at = next(i for i, line in enumerate(lines) if line.startswith(key + ": "))
    value = lines[at][:-1]
    value = value[:-1] + ("1" if value.endswith("0") else "0")
    changed = "".join(lines[:at] + [value + "\n"] + lines[at + 1:]).encode()
    expect("changed " + key, given_up(lambda: verify.read_buildinfo(changed, settings)), "")
scripts, verify.SCRIPTS = verify.SCRIPTS, FIXTURES  # where release-inputs can't run
expect("inputs unlisted", given_up(verify.release_settings), "5 the release's settings could not be listed here")
verify.SCRIPTS = scripts
for name, data, words in [
        ("escape", buildinfo.replace("cmake 3", "cmake \x1b[8m3"), "3 BUILDINFO is malformed: it holds a control"),
        ("unended", buildinfo[:-1], "3 BUILDINFO is malformed: its last line does not end"),
        ("repeated", buildinfo + lines[0], "3 BUILDINFO is malformed: FORMAT is named twice"),
        ("unknown", buildinfo + "NOTE: hi\n", "3 BUILDINFO is malformed: unknown line: 'NOTE: hi'")]:
    expect(name, given_up(lambda: verify.read_buildinfo(data.encode(), settings)), words)

# The signer BUILDINFO records, against the signature's.
with tempfile.TemporaryDirectory() as work:
    signer = signatures.read(der, work)[0]
fields, _ = verify.read_buildinfo(buildinfo.encode(), settings)
expect("the recorded signer", repr(verify.recorded_differences(signer, fields)), "[]")
for key, value in [("SIGNER", "CN=Evil Ltd"), ("SIGNER_CERTIFICATE_SHA256", "00"), ("TIMESTAMPED", "yes")]:
    expect("another " + key, repr(verify.recorded_differences(signer, dict(fields, **{key: value}))),
           "%s is '%s' in BUILDINFO, " % (key, value))
expect("unclaimed", repr(verify.recorded_differences(signer, dict(fields, SIGNED="no"))),
       "BUILDINFO says SIGNED: no, but the program is signed by CN=Meadowbrook Gate Test Publisher, O=Test")

# A revocation in the very second of a signature's time stamp refuses it;
# one a second later leaves it standing.
revocation = verify.revocation
lists = revocation.Lists([os.path.join(FIXTURES, "revoked.crl")], False, FIXTURES)
vendor_certificate, root = (signatures.certificates_in(os.path.join(FIXTURES, name))[0] for name in ("vendor.crt", "ca.crt"))
revoked_on = lists.given[0]["tbs_cert_list"]["revoked_certificates"][0]["revocation_date"].native
for stamped, words in [(revoked_on, "(True, 'revoked on"), (revoked_on - timedelta(seconds=1), "after its time stamp")]:
    expect("revoked at %s" % stamped, repr(revocation.certificate_status(vendor_certificate, root, lists, stamped)), words)

# SHA256SUMS and the release folder's files, in a copy of the p12 release.
with tempfile.TemporaryDirectory() as work:
    folder = os.path.join(work, "release")
    shutil.copytree(os.path.join(FIXTURES, "p12"), folder)
    files = {"meadowbrookgate_setup.exe": fixture("p12/meadowbrookgate_setup.exe"), "BUILDINFO": buildinfo.encode()}
    sums = fixture("p12/SHA256SUMS").decode()
    flipped = ("1" if sums[0] == "0" else "0") + sums[1:]
    for name, text, words in [
            ("the release", sums, "None"),
            ("sums", flipped, "SHA256SUMS does not match: meadowbrookgate_setup.exe: FAILED"),
            ("outside", sums + "%s  ../outside.txt\n" % ("0" * 64),
             "SHA256SUMS has a line that is not a SHA-256 and a plain file name: '%s  ../outside.txt'" % ("0" * 64)),
            ("named", sums + "%s  notes.txt\n" % ("0" * 64), "SHA256SUMS names notes.txt, which is not a file of"),
            ("unlisted", sums.splitlines()[0] + "\n", "SHA256SUMS does not list BUILDINFO")]:
        expect(name, repr(verify.check_sums(text.encode(), files, folder)), words)
    expect("missing", repr(verify.check_sums(None, files, folder)), "there is no SHA256SUMS beside it")
    open(os.path.join(folder, "notes.txt"), "w").close()
    expect("another file", repr(verify.check_sums(sums.encode(), files, folder)),
           "the release folder holds files SHA256SUMS does not list: notes.txt")
    os.rename(os.path.join(folder, "SHA256SUMS"), os.path.join(work, "sums"))
    os.symlink(os.path.join(work, "sums"), os.path.join(folder, "SHA256SUMS"))
    os.link(os.path.join(folder, "BUILDINFO"), os.path.join(work, "buildinfo"))
    for name, status in [("SHA256SUMS", 8), ("BUILDINFO", 3)]:
        expect(name + " linked", given_up(lambda: verify.read_file(folder, name, 1 << 16, status)),
               "%d %s/%s is not a regular file of its own" % (status, folder, name))

# Which tags and branches hold the commit; a clone where none does warns.
commit, clone = env["commit"], os.path.join(FIXTURES, "clone")
expect("provenance", verifier(clone).provenance(commit), "tagged v-test; in the history of " + env["branch"])
with tempfile.TemporaryDirectory() as work:
    orphan = os.path.join(work, "orphan")
    subprocess.run(["git", "clone", "-q", clone, orphan], check=True)
    for command in (["checkout", "-q", "--detach"], ["branch", "-q", "-D", env["branch"]],
                    ["remote", "remove", "origin"], ["tag", "-d", "v-test"]):
        subprocess.run(["git", "-C", orphan, *command], check=True, capture_output=True)
    expect("orphan", verifier(orphan).provenance(commit), "no branch or tag of this clone holds it")

print("\n".join(faults) or "the release rules hold, each where it is decided")
sys.exit(1 if faults else 0)
