"""A program's Authenticode signature read with asn1crypto, as the
signature says it, never from a tool's printed text: each signer, nested
signatures included, its certificate found as the SignerInfo names it, the
certificates it uses, its RFC 3161 time stamp. Whatever in a signature no
signer vouches for is refused, since anything there rides along unchecked.
    signatures.py PROGRAM   prints BUILDINFO's lines of the program's signer
"""
import hashlib
import os
import subprocess
import sys
import tempfile

from asn1crypto import algos, cms, core, tsp, x509
from asn1crypto.pem import armor, detect, unarmor

NESTED_SIGNATURE = "1.3.6.1.4.1.311.2.4.1"
RFC3161_TOKEN = "1.3.6.1.4.1.311.3.3.1"
COUNTERSIGNATURE = "1.2.840.113549.1.9.6"
SPC_INDIRECT_DATA = "1.3.6.1.4.1.311.2.1.4"
MAX_CERTIFICATES = 16
MAX_NESTED = 8

NAME_TYPES = {"2.5.4.3": "CN", "2.5.4.10": "O", "2.5.4.11": "OU", "2.5.4.6": "C", "2.5.4.7": "L",
              "2.5.4.8": "ST", "2.5.4.9": "street", "2.5.4.5": "serialNumber",
              "1.2.840.113549.1.9.1": "emailAddress", "0.9.2342.19200300.100.1.25": "DC",
              "2.5.4.97": "organizationIdentifier"}


class Refused(Exception):
    """The signature holds something it may not, or in a form not taken."""


class SpcIndirectDataContent(core.Sequence):
    """What an Authenticode signature signs: the program's digest."""
    _fields = [("data", core.Any), ("message_digest", algos.DigestInfo)]


def escape(text, special=""):
    """TEXT with every character outside printable ASCII, the backslash and
    those in SPECIAL written as \\xHH or \\uHHHH, so nothing reaches the
    terminal raw and no look-alike passes for another."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch in special or ch == "\\" or code < 0x20 or code >= 0x7F:
            out.append("\\x%02x" % code if code < 0x100 else "\\u%04x" % code)
        else:
            out.append(ch)
    return "".join(out)


def name_text(name):
    """A certificate name, its parts in their order, escaped: "CN=…, O=…"."""
    parts = []
    for rdn in name.chosen:
        values = []
        for pair in rdn:
            oid = pair["type"].dotted
            value = pair["value"].native
            if not isinstance(value, str):
                value = repr(value)
            values.append("%s=%s" % (NAME_TYPES.get(oid, oid), escape(value, ',+="<>;')))
        parts.append("+".join(values))
    return ", ".join(parts)


def time_text(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S UTC")


def fingerprint(certificate):
    digest = hashlib.sha256(certificate.dump()).hexdigest().upper()
    return ":".join(digest[i:i + 2] for i in range(0, len(digest), 2))


def pem(certificates):
    return "".join(armor("CERTIFICATE", c.dump()).decode() for c in certificates)


def certificates_in(path):
    """The certificates of a PEM (or DER) file of authorities."""
    with open(path, "rb") as source:
        data = source.read()
    ders = [der for kind, _, der in unarmor(data, multiple=True) if kind == "CERTIFICATE"] \
        if detect(data) else [data]
    certificates = [x509.Certificate.load(der) for der in ders]
    for certificate in certificates:
        certificate.native  # parsed through now, so a broken one fails here
    return certificates


def openssl(*args, stdin=None):
    return subprocess.run(["openssl", *args], input=stdin, capture_output=True).returncode == 0


def issued_by(child, issuer, work):
    """Whether openssl confirms that ISSUER's key signed CHILD."""
    if child.issuer != issuer.subject:
        return False
    with tempfile.NamedTemporaryFile("w", dir=work, suffix=".pem") as trusted, \
            tempfile.NamedTemporaryFile("w", dir=work, suffix=".pem") as subject:
        trusted.write(pem([issuer]))
        subject.write(pem([child]))
        trusted.flush()
        subject.flush()
        # -check_ss_sig: a copy of an authority whose own signature bytes
        # were swapped for a payload is no issuer of anything.
        return openssl("verify", "-no-CAfile", "-no-CApath", "-no-CAstore", "-partial_chain",
                       "-check_ss_sig", "-no_check_time", "-trusted", trusted.name, subject.name)


class Signer:
    """One signature: who signed, with which certificate, the certificates
    that certificate uses, and its time stamp token if any."""

    def __init__(self, content_info, kind, work):
        self.content_info = content_info
        signed_data = _signed_data(content_info, kind)
        infos = signed_data["signer_infos"]
        if len(infos) != 1:
            raise Refused("a signature has %d signers, where it may have one" % len(infos))
        self.info = infos[0]
        if self.info["version"].native not in ("v1", "v3"):
            raise Refused("a signer's version is %s" % self.info["version"].native)
        self.kind = kind
        self.digest = _plain_parameters(self.info["digest_algorithm"], "digest")
        _plain_parameters(self.info["signature_algorithm"], "signature")
        self.file_digest = _file_digest(signed_data) if kind == "authenticode" else None
        self.signed_content = signed_data["encap_content_info"]["content"]
        carried = _certificates(signed_data)
        self.certificate = _signer_certificate(self.info["sid"], carried)
        self.used = _chain(self.certificate, carried, work)
        used = {c.dump() for c in self.used}
        unused = [c for c in carried if c.dump() not in used]
        if unused:
            raise Refused("the signature carries a certificate no signer uses: %s"
                          % name_text(unused[0].subject))
        self.name = name_text(self.certificate.subject)
        self.fingerprint = fingerprint(self.certificate)
        self.signature_value = self.info["signature"].native
        self.token = None
        self.nested = []
        for attribute in _present(self.info["unsigned_attrs"]):
            oid = attribute["type"].dotted
            values = attribute["values"]
            if oid == RFC3161_TOKEN and kind == "authenticode" and self.token is None \
                    and len(values) == 1:
                self.token = Signer(cms.ContentInfo.load(values[0].dump()), "token", work)
            elif oid == NESTED_SIGNATURE and kind == "authenticode" and not self.nested:
                self.nested = [cms.ContentInfo.load(value.dump()) for value in values]
            elif oid == COUNTERSIGNATURE:
                raise Refused("the signature holds a legacy countersignature, which this check "
                              "does not take: only an RFC 3161 time stamp counts")
            else:
                raise Refused("the signature holds data no signer vouches for (unsigned "
                              "attribute %s)" % escape(oid))
        if len(self.nested) > MAX_NESTED:
            raise Refused("the signature holds %d nested signatures, more than %d"
                          % (len(self.nested), MAX_NESTED))

    def token_time(self):
        """The time its token's TSTInfo states (unchecked: see verify_token),
        or None when it can't be read."""
        content = self.token.content_info["content"]["encap_content_info"]["content"]
        try:
            return tsp.TSTInfo.load(content.contents)["gen_time"].native
        except (ValueError, TypeError, KeyError):
            return None


def _present(optional):
    """An optional SET's members; none when it is absent. (Asking for
    .native would parse the nested signatures' content, which asn1crypto
    does not know.)"""
    return [] if isinstance(optional, core.Void) else list(optional)


def _signed_data(content_info, kind):
    if content_info["content_type"].native != "signed_data":
        raise Refused("a signature is not PKCS#7 SignedData")
    signed_data = content_info["content"]
    # Authenticode's SpcIndirectDataContent; RFC 3161's TSTInfo.
    wanted = {"authenticode": ("v1", "1.3.6.1.4.1.311.2.1.4"),
              "token": ("v3", "1.2.840.113549.1.9.16.1.4")}[kind]
    version = signed_data["version"].native
    content_type = signed_data["encap_content_info"]["content_type"]
    if version != wanted[0]:
        raise Refused("a SignedData's version is %s, not %s" % (escape(str(version)), wanted[0]))
    if content_type.dotted != wanted[1]:
        raise Refused("a SignedData signs %s, not %s" % (escape(content_type.dotted), wanted[1]))
    if _present(signed_data["crls"]):
        raise Refused("the signature carries certificate revocation lists no signer uses")
    for algorithm in signed_data["digest_algorithms"]:
        _plain_parameters(algorithm, "digest")
    return signed_data


def _plain_parameters(algorithm, what):
    """ALGORITHM's name, once it is known to take no parameters."""
    parameters = algorithm["parameters"]
    if not isinstance(parameters, core.Void) and parameters.dump() != core.Null().dump():
        raise Refused("a %s algorithm has parameters (%s)" % (what, escape(algorithm["algorithm"].dotted)))
    return algorithm["algorithm"].native


def _file_digest(signed_data):
    """(algorithm, value) of the program's digest the signature signs."""
    try:
        content = signed_data["encap_content_info"]["content"].parse(SpcIndirectDataContent)
        digest = content["message_digest"]
        return _plain_parameters(digest["digest_algorithm"], "file digest"), digest["digest"].native
    except (ValueError, TypeError, KeyError) as error:
        raise Refused("the signature's program digest can't be read (%s)" % escape(str(error))) from None


def _certificates(signed_data):
    choices = _present(signed_data["certificates"])
    if len(choices) > MAX_CERTIFICATES:
        raise Refused("the signature carries %d certificates, more than %d" % (len(choices), MAX_CERTIFICATES))
    carried, seen = [], set()
    for choice in choices:
        if choice.name != "certificate":
            raise Refused("the signature carries a %s, not a certificate" % escape(choice.name))
        # An authority may repeat a certificate: a copy adds nothing.
        if choice.chosen.dump() not in seen:
            seen.add(choice.chosen.dump())
            carried.append(choice.chosen)
    return carried


def _signer_certificate(sid, carried):
    if sid.name == "issuer_and_serial_number":
        issuer, serial = sid.chosen["issuer"], sid.chosen["serial_number"].native
        found = [c for c in carried if c.issuer == issuer and c.serial_number == serial]
    else:
        found = [c for c in carried if c.key_identifier == sid.chosen.native]
    if len(found) != 1:
        raise Refused("the signature carries %d certificates that match its signer's issuer and "
                      "serial number, where exactly one must" % len(found))
    return found[0]


def _chain(certificate, carried, work):
    """CERTIFICATE and the carried certificates that issued it, up to a
    self-issued one, each confirmed by openssl."""
    used, current = [certificate], certificate
    while not current.self_issued:
        issuers = [c for c in carried if c not in used and issued_by(current, c, work)]
        if not issuers:
            break
        used += issuers
        current = issuers[0]
    return used


def read(der, work):
    """The signers of a program's signature, the outer one first."""
    try:
        # Only DER, and all of it: the reader passes over items after the
        # last one a structure names, and BER has many spellings of one
        # value, where bytes nobody signed could ride along. The order of a
        # SET's members is the writer's choice (a time-stamping authority
        # lists its certificates as it likes) and carries nothing.
        if not _same_but_set_order(_rewritten(cms.ContentInfo.load(der)), der):
            raise Refused("the signature is not in DER, or holds bytes beyond what its structures name")
        content_info = cms.ContentInfo.load(der)
        outer = Signer(content_info, "authenticode", work)
        nested = [Signer(inner, "authenticode", work) for inner in outer.nested]
    except Refused:
        raise
    except Exception as error:  # asn1crypto's, on what does not parse
        raise Refused("the signature is not well-formed PKCS#7 (%s)" % escape(str(error))) from None
    if any(inner.nested for inner in nested):
        # Windows reads nested signatures from the outer one alone.
        raise Refused("a nested signature holds nested signatures of its own")
    return [outer] + nested


def _rewritten(value):
    """VALUE, as read, written anew in DER."""
    _as_read(value)
    return value.dump(force=True)


def _as_read(value):
    """Marks VALUE and all in it, read through, unchanged. asn1crypto marks
    a default it fills in (such as the SHA-256 of a time stamp's
    ESSCertIDv2) as set by hand, and every structure above a value so
    marked writes its members anew each time its own bytes are asked for:
    twice a level, so a time-stamped signature took a minute to write."""
    if isinstance(value, (core.Sequence, core.SequenceOf)):
        members = [value[name] for name in value] if isinstance(value, core.Sequence) else list(value)
        value._mutated = False
    elif isinstance(value, core.Choice):
        members = [value.chosen]
    elif isinstance(value, (core.Any, core.ParsableOctetString)) and value._parsed is not None:
        members = [value.parsed]
    else:
        members = []
    for member in members:
        _as_read(member)


def _item(data, at):
    """(header, end) of the BER item at AT in DATA."""
    tag_end = at + 1
    if data[at] & 0x1F == 0x1F:
        while data[tag_end] & 0x80:
            tag_end += 1
        tag_end += 1
    first = data[tag_end]
    count = first & 0x7F if first & 0x80 else 0
    start = tag_end + 1 + count
    size = int.from_bytes(data[tag_end + 1:start], "big") if count else first
    return data[at:start], start + size


def _members(data):
    """The items inside a constructed item's DATA, each whole."""
    header, end = _item(data, 0)
    at, members = len(header), []
    while at < end:
        _, next_at = _item(data, at)
        members.append(data[at:next_at])
        at = next_at
    return members


def _same_but_set_order(canonical, given):
    """Whether GIVEN is the DER item CANONICAL, which asn1crypto wrote from
    what it read of GIVEN, but for the order of the members of its SETs.
    The writer reorders nothing else, and a SET under an implicit tag
    shows no SET tag, so the members of any constructed item may match in
    any order; a member left out or spelled otherwise still differs."""
    return canonical == given or _in_one_order(canonical) == _in_one_order(given)


def _in_one_order(data):
    """The item DATA with the members of each constructed item in it
    sorted: the same for two items that differ in their order alone, in
    time that grows with the item's size, not its square."""
    header, end = _item(data, 0)
    if end != len(data) or not data[0] & 0x20:
        return data
    return header + b"".join(sorted(_in_one_order(member) for member in _members(data)))


def verify_token(signer, ca_file, work, stated):
    """Whether openssl ts accepts SIGNER's time stamp token over the
    signature value it stamps, from an authority trusted here at STATED,
    the time the token states."""
    trust = ["-CAfile", ca_file] if ca_file else ["-CApath", "/etc/ssl/certs"]
    token = os.path.join(work, "token.der")
    data = os.path.join(work, "stamped.bin")
    with open(token, "wb") as out:
        out.write(signer.token.content_info.dump())
    with open(data, "wb") as out:
        out.write(signer.signature_value)
    return openssl("ts", "-verify", "-token_in", "-in", token, "-data", data, *trust,
                   "-attime", str(int(stated.timestamp())))


def _signed_attribute(signer, name):
    values = [a["values"] for a in _present(signer.info["signed_attrs"]) if a["type"].native == name]
    return values[0][0] if len(values) == 1 and len(values[0]) == 1 else None


def signature_refusal(signer, file_digest, work):
    """Why SIGNER's own signature does not hold, or None: what it signs
    names FILE_DIGEST (the algorithm's digest of the program as
    Authenticode counts it), its signed attributes name that content and
    its digest, and the key of its certificate signed them."""
    algorithm, value = signer.file_digest
    if value != file_digest(algorithm):
        return "the program's digest it signs is not the program's"
    content_type = _signed_attribute(signer, "content_type")
    if content_type is None or content_type.dotted != SPC_INDIRECT_DATA:
        return "its signed attributes do not name what it signs"
    stated = _signed_attribute(signer, "message_digest")
    content = signer.signed_content.parse(SpcIndirectDataContent).contents
    if stated is None or stated.native != hashlib.new(signer.digest, content).digest():
        return "its signed attributes do not hold the digest of what it signs"
    attributes = signer.info["signed_attrs"].dump()
    # Signed as a SET, though written under its implicit tag.
    if not key_signed(signer.certificate, signer.digest, b"\x31" + attributes[1:], signer.signature_value, work):
        return "its certificate's key did not make its signature"
    return None


def key_signed(certificate, digest, data, signature, work):
    """Whether openssl confirms that CERTIFICATE's key made SIGNATURE over
    DATA with the digest named DIGEST."""
    key, signed, value = (os.path.join(work, name) for name in ("key.pem", "signed.der", "signature.bin"))
    for name, content in ((key, armor("PUBLIC KEY", certificate.public_key.dump())), (signed, data),
                          (value, signature)):
        with open(name, "wb") as out:
            out.write(content)
    return openssl("dgst", "-" + digest, "-verify", key, "-signature", value, signed)


def buildinfo_lines(program, work):
    """BUILDINFO's lines of PROGRAM's signer, or None when it is unsigned."""
    sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
    import pe_layout
    with open(program, "rb") as source:
        data = source.read()
    layout = pe_layout.Layout(data)
    if not layout.signed():
        return None
    der = pe_layout.table_signature(data, layout)
    if der is None:
        raise Refused("the certificate table holds no signature")
    signer = read(der, work)[0]
    return ["SIGNED: yes", "SIGNER: " + signer.name, "SIGNER_CERTIFICATE_SHA256: " + signer.fingerprint,
            "TIMESTAMPED: " + ("yes" if signer.token else "no")]


if __name__ == "__main__":
    # BUILDINFO's lines about a release's program: the hash of the program
    # without its signature, stripped as the verifier strips it, and who
    # signed it.
    sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
    import pe_layout
    with tempfile.TemporaryDirectory() as scratch:
        try:
            with open(sys.argv[1], "rb") as program:
                unsigned = pe_layout.strip(program.read())
            lines = buildinfo_lines(sys.argv[1], scratch)
        except (Refused, pe_layout.NotAProgram) as refusal:
            sys.exit("the signature can't be read: %s" % refusal)
    print("UNSIGNED_SHA256: " + hashlib.sha256(unsigned).hexdigest())
    print("\n".join(lines or ["SIGNED: no"]))
